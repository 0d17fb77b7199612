#include "modes/renal_processor.h"

namespace veltra {

bool RenalProcessor::Initialise(const ReferenceData&) { return InitialiseFailed("NRD is not built yet"); }

bool RenalProcessor::Group(SpellRecord&) const { return false; }

}  // namespace veltra
