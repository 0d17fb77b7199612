#include "modes/pcc_processor.h"

namespace veltra {

bool PCCProcessor::Initialise(const ReferenceData&) { return InitialiseFailed("PCC is not built yet"); }

bool PCCProcessor::Group(SpellRecord&) const { return false; }

}  // namespace veltra
