#include "modes/ncc_processor.h"

namespace veltra {

bool NCCProcessor::Initialise(const ReferenceData&) { return InitialiseFailed("NCC is not built yet"); }

bool NCCProcessor::Group(SpellRecord&) const { return false; }

}  // namespace veltra
