#include "modes/procedure_grouper.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/dominant_code.h"
#include "rules/trigger_search.h"

namespace veltra {

bool ProcedureGrouper::Build(const QualifierLists& qualifiers, ReferenceResolver& resolver) {
  qualifiers_ = &qualifiers;
  procedureTriggers_ = resolver.Codes("Core1", "OPCS");
  procedureHierarchy_ = resolver.List("ProcHier");
  ready_ = procedureTriggers_ != nullptr && procedureHierarchy_ != nullptr;
  return ready_;
}

bool ProcedureGrouper::Apply(DataRecord& record) const {
  if (!ready_) return false;
  const Values& procedures = record.Array("Procedure");
  if (procedures.empty()) return false;

  // Highest rank wins; ties keep the earlier procedure, and a rank of -1 never wins.
  const std::optional<DominantCode> found = FindDominantCode(procedures, procedureHierarchy_, -1);
  if (!found) return false;
  const std::size_t dominant = found->position;
  const std::string& procedure = procedures[dominant];

  record.SetItem("DGVP", procedure);
  SetGateItems(record, "Procedure", dominant);
  const TriggerMatch match =
      FindCodeTrigger(*qualifiers_, record, procedureTriggers_, procedure, Dgvp::kPassedOver);
  if (!match) return false;

  const TriggerEntry& entry = *match.entry;
  record.SetItem("ProcHRG", entry.hrg);
  if (!entry.hrg.starts_with('U') && !entry.errorCode.starts_with('U')) return true;

  const ErrorCode code = ReportedErrorCode(entry.errorCode, {ErrorCode::kUZ05, ErrorCode::kUZ06});
  if (code != ErrorCode::kNone) {
    record.AddError(
        ErrorEntry::Indexed("Procedure", procedure, static_cast<int32_t>(dominant), code));
  }
  return true;
}

}  // namespace veltra
