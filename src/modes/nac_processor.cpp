#include "modes/nac_processor.h"

namespace veltra {

bool NACProcessor::Initialise(const ReferenceData&) { return InitialiseFailed("NAC is not built yet"); }

bool NACProcessor::Group(SpellRecord&) const { return false; }

}  // namespace veltra
