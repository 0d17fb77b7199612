#include "rules/burn_logic.h"

#include "rules/trigger_search.h"
#include "trace/trace_step.h"

namespace veltra {

bool BurnLogic::Build(const QualifierLists& qualifiers, ReferenceResolver& resolver) {
  qualifiers_ = &qualifiers;
  burnTriggers_ = resolver.Triggers("Core7", "Default", "0");
  refinements_ = resolver.Codes("Core3", "HRG6");
  if (burnTriggers_ == nullptr || refinements_ == nullptr) {
    burnTriggers_ = nullptr;
    refinements_ = nullptr;
    return false;
  }
  return true;
}

bool BurnLogic::EvaluateBurn(DataRecord& record) const {
  TraceStep step(record, "EvaluateBurn", "a burn HRG, refined by its detail code");
  if (burnTriggers_ == nullptr || refinements_ == nullptr) return true;
  const TriggerMatch burn = FindTrigger(*qualifiers_, record, *burnTriggers_, Dgvp::kCounted);
  if (!burn) {
    if (step) step->Outcome("none: no burn trigger holds");
    return true;
  }
  const TriggerEntry& entry = *burn.entry;
  record.SetItem("BurnHRG", entry.hrg);
  if (entry.hrg.starts_with('U')) {
    const std::size_t errorsBefore = record.errors.size();
    const ErrorCode error = ReportedErrorCode(entry.errorCode, {ErrorCode::kUZ15});
    if (error != ErrorCode::kNone) record.AddError(ErrorEntry::Value("Diagnosis", "", error));
    if (step) {
      ListNewErrors(step->Value("BurnHRG", entry.hrg), record, errorsBefore);
      step->Outcome("set: an error group");
    }
    return true;
  }
  const TriggerMatch refined =
      FindCodeTrigger(*qualifiers_, record, refinements_, entry.detail, Dgvp::kCounted);
  if (refined) record.SetItem("BurnHRG", refined.entry->hrg);
  if (step) step->Value("BurnHRG", record.ItemText("BurnHRG")).Outcome("set");
  return true;
}

}  // namespace veltra
