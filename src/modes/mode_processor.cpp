#include "modes/mode_processor.h"

namespace veltra {

bool IModeProcessor::Initialise(const ReferenceData& referenceData) {
  initialised_ = false;
  initialiseProblem_.clear();
  ReferenceResolver resolver(referenceData);
  if (!Build(resolver)) {
    initialiseProblem_ =
        resolver.problem().empty() ? "a component could not be built" : resolver.problem();
    return false;
  }
  initialised_ = true;
  return true;
}

const FieldList& IModeProcessor::Published(const FieldList& fields) const {
  static const FieldList kNone;
  return initialised_ ? fields : kNone;
}

}  // namespace veltra
