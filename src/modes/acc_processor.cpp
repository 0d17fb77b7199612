#include "modes/acc_processor.h"

namespace veltra {

bool ACCProcessor::Initialise(const ReferenceData&) { return InitialiseFailed("ACC is not built yet"); }

bool ACCProcessor::Group(SpellRecord&) const { return false; }

}  // namespace veltra
