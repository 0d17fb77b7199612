#include "modes/mode_processor.h"

namespace veltra {

namespace {

std::vector<ItemRef> ResolveItems(const FieldList& names) {
  std::vector<ItemRef> items;
  items.reserve(names.size());
  for (const std::string& name : names) items.push_back(ResolveItem(name));
  return items;
}

}  // namespace

IModeProcessor::IModeProcessor(MethodDescriptor descriptor)
    : descriptor_(std::move(descriptor)),
      outputSpellItems_(ResolveItems(descriptor_.outputSpellFields)),
      outputEpisodeItems_(ResolveItems(descriptor_.outputEpisodeFields)) {}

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
