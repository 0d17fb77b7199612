#include "modes/apc/exception_grouper.h"

#include "rules/trigger_search.h"

namespace veltra {

bool ExceptionGrouper::Build(const QualifierLists& qualifiers, ReferenceResolver& resolver) {
  qualifiers_ = &qualifiers;
  exceptionTriggers_ = resolver.Triggers("Core5", "Default", "0");
  return exceptionTriggers_ != nullptr;
}

bool ExceptionGrouper::Apply(DataRecord& record) const {
  if (qualifiers_ == nullptr || exceptionTriggers_ == nullptr) return false;
  const TriggerMatch match = FindTrigger(*qualifiers_, record, *exceptionTriggers_, Dgvp::kCounted);
  if (!match) return true;
  const std::string_view hrg = match.entry->hrg;
  if (hrg.starts_with('U')) {
    record.AddError(ErrorEntry::Message("EPISODE", "Global exception grouped to chaper U"));
  }
  record.SetItem("ExceptHRG", hrg);
  return true;
}

}  // namespace veltra
