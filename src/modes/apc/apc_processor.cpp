#include "modes/apc/apc_processor.h"

namespace veltra {

bool APCProcessor::Initialise(const ReferenceData&) { return InitialiseFailed("APC is not built yet"); }

bool APCProcessor::Group(SpellRecord&) const { return false; }

}  // namespace veltra
