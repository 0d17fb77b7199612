#include "modes/spc_unbundling.h"

#include "modes/unbundling_walk.h"
#include "refdata/reference_files.h"
#include "rules/trigger_search.h"
#include "trace/trace_step.h"

namespace veltra {

bool SPCUnbundling::Build(const QualifierLists& qualifiers, ReferenceResolver& resolver,
                          const SPCPlan& plan) {
  *this = SPCUnbundling{};
  qualifiers_ = &qualifiers;
  createsSpecialtyItem_ = plan.createsSpecialtyItem;
  specialty_ = resolver.Codes(plan.specialtyStage, "TRETSPEF");
  if (specialty_ == nullptr) return false;
  if (!plan.fallbackStage.empty()) {
    fallback_ = resolver.Codes(plan.fallbackStage, plan.fallbackCodeType);
    if (fallback_ == nullptr) return false;
    fallbackCode_ = plan.fallbackCode;
  }
  ready_ = true;
  return true;
}

bool SPCUnbundling::Apply(DataRecord& record) const {
  TraceStep step(record, "SPCGrouper", "the unbundled HRG of specialist palliative care");
  if (!ready_) return false;
  const std::string* specialty =
      createsSpecialtyItem_ ? &record.Item("TRETSPEF") : record.FindItem("TRETSPEF");
  TriggerMatch match;
  if (specialty != nullptr) {
    match = FindCodeTrigger(*qualifiers_, record, specialty_, *specialty, Dgvp::kCounted);
  }
  if (!match && fallback_ != nullptr) {
    match = FindCodeTrigger(*qualifiers_, record, fallback_, fallbackCode_, Dgvp::kCounted);
  }
  if (!match || match.entry->hrg == "UZ99") {
    if (step) step->Outcome(match ? "none: the entry's HRG is \"UZ99\"" : "none");
    return true;
  }
  std::string value(match.entry->hrg);
  value += '*';
  value += UnbundledDayCount(record, "SPCDAYS");
  record.Append("UnbundledHRG", value);
  if (step) {
    step->Ref(kTriggersFile, step.recorder().names().TriggerLine(match.entry));
    step->Value("UnbundledHRG", value).Value("SPCDAYS", record.ItemText("SPCDAYS"));
    step->Outcome("appended");
  }
  return true;
}

}  // namespace veltra
