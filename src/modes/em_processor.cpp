#include "modes/em_processor.h"

namespace veltra {

bool EMProcessor::Initialise(const ReferenceData&) { return InitialiseFailed("EM is not built yet"); }

bool EMProcessor::Group(SpellRecord&) const { return false; }

}  // namespace veltra
