#include "modes/apc/exception_grouper.h"

#include "rules/trigger_search.h"
#include "trace/trace_step.h"

namespace veltra {

bool ExceptionGrouper::Build(const QualifierLists& qualifiers, ReferenceResolver& resolver) {
  qualifiers_ = &qualifiers;
  exceptionTriggers_ = resolver.Triggers("Core5", "Default", "0");
  return exceptionTriggers_ != nullptr;
}

bool ExceptionGrouper::Apply(DataRecord& record) const {
  TraceStep step(record, "ExceptionGrouper", "the global exceptions");
  if (qualifiers_ == nullptr || exceptionTriggers_ == nullptr) return false;
  const TriggerMatch match = FindTrigger(*qualifiers_, record, *exceptionTriggers_, Dgvp::kCounted);
  if (!match) {
    if (step) step->Outcome("none: no exception holds");
    return true;
  }
  const std::string_view hrg = match.entry->hrg;
  const std::size_t errorsBefore = record.errors.size();
  if (hrg.starts_with('U')) {
    record.AddError(ErrorEntry::Message("EPISODE", "Global exception grouped to chaper U"));
  }
  record.SetItem("ExceptHRG", hrg);
  if (step) ListNewErrors(step->Value("ExceptHRG", hrg).Outcome("set"), record, errorsBefore);
  return true;
}

}  // namespace veltra
