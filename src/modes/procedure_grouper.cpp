#include "modes/procedure_grouper.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/dominant_code.h"
#include "rules/trigger_search.h"
#include "trace/trace_step.h"

namespace veltra {

bool ProcedureGrouper::Build(const QualifierLists& qualifiers, ReferenceResolver& resolver) {
  qualifiers_ = &qualifiers;
  procedureTriggers_ = resolver.Codes("Core1", "OPCS");
  procedureHierarchy_ = resolver.List("ProcHier");
  ready_ = procedureTriggers_ != nullptr && procedureHierarchy_ != nullptr;
  return ready_;
}

bool ProcedureGrouper::Apply(DataRecord& record) const {
  TraceStep step(record, "ProcedureGrouper", "the dominant procedure and its HRG");
  if (!ready_) return false;
  const Values& procedures = record.Array("Procedure");
  if (procedures.empty()) {
    if (step) step->Outcome("none: no procedure");
    return false;
  }

  // Highest rank wins; ties keep the earlier procedure, and a rank of -1 never wins.
  const std::optional<DominantCode> found = FindDominantCode(procedures, procedureHierarchy_, -1);
  if (step) {
    TraceDominantCode(record, "Procedure", procedures, procedureHierarchy_, found.has_value(),
                      found ? found->position : 0, found ? found->rank : 0);
  }
  if (!found) {
    if (step) step->Outcome("none: no procedure is ranked");
    return false;
  }
  const std::size_t dominant = found->position;
  const std::string& procedure = procedures[dominant];

  record.SetItem("DGVP", procedure);
  SetGateItems(record, "Procedure", dominant);
  const TriggerMatch match =
      FindCodeTrigger(*qualifiers_, record, procedureTriggers_, procedure, Dgvp::kPassedOver);
  if (!match) {
    if (step) step->Value("DGVP", procedure).Outcome("none: no procedure trigger holds");
    return false;
  }

  const TriggerEntry& entry = *match.entry;
  record.SetItem("ProcHRG", entry.hrg);
  if (step) step->Value("DGVP", procedure).Value("ProcHRG", entry.hrg).Outcome("set");
  if (!entry.hrg.starts_with('U') && !entry.errorCode.starts_with('U')) return true;

  const std::size_t errorsBefore = record.errors.size();
  const ErrorCode code = ReportedErrorCode(entry.errorCode, {ErrorCode::kUZ05, ErrorCode::kUZ06});
  if (code != ErrorCode::kNone) {
    record.AddError(
        ErrorEntry::Indexed("Procedure", procedure, static_cast<int32_t>(dominant), code));
  }
  if (step) ListNewErrors(step->Outcome("set: an error group"), record, errorsBefore);
  return true;
}

}  // namespace veltra
