#include "modes/apc/diagnosis_grouper.h"

#include <cstdint>
#include <string_view>

#include "rules/trigger_search.h"
#include "trace/trace_step.h"

namespace veltra {
namespace {

// The error groups of a primary diagnosis that become errors on the record.
ErrorCode DiagnosisErrorCode(std::string_view errorCode) {
  return ReportedErrorCode(errorCode, {ErrorCode::kUZ01, ErrorCode::kUZ02, ErrorCode::kUZ03,
                                       ErrorCode::kUZ04, ErrorCode::kUZ15});
}

}  // namespace

bool DiagnosisGrouper::Build(const QualifierLists& qualifiers, ReferenceResolver& resolver) {
  qualifiers_ = &qualifiers;
  diagnosisTriggers_ = resolver.Codes("Core1", "ICD");
  return diagnosisTriggers_ != nullptr;
}

bool DiagnosisGrouper::Apply(DataRecord& record) const {
  TraceStep step(record, "DiagnosisGrouper", "the HRG of the primary diagnosis");
  if (qualifiers_ == nullptr || diagnosisTriggers_ == nullptr) return false;
  const Values& diagnoses = record.Array("Diagnosis");
  if (diagnoses.empty()) {
    if (step) step->Outcome("none: no diagnosis");
    return false;
  }
  const std::string& primary = diagnoses.front();

  SetGateItems(record, "Diagnosis", 0);
  const TriggerMatch match =
      FindCodeTrigger(*qualifiers_, record, diagnosisTriggers_, primary, Dgvp::kCounted);
  if (!match) {
    if (step) step->Outcome("none: no diagnosis trigger holds");
    return true;
  }

  const TriggerEntry& entry = *match.entry;
  const bool inserted = record.InsertItem("DiagHRG", entry.hrg);
  if (step) {
    step->Value("DiagHRG", record.ItemText("DiagHRG"));
    step->Outcome(inserted ? "set" : "kept: \"DiagHRG\" was already set");
  }
  if (!entry.hrg.starts_with('U')) return true;

  record.SetItem("HRG_ERROR", entry.errorCode);
  const std::size_t errorsBefore = record.errors.size();
  const ErrorCode code = DiagnosisErrorCode(entry.errorCode);
  if (code != ErrorCode::kNone) record.AddError(ErrorEntry::Indexed("Diagnosis", primary, 0, code));
  if (step) {
    ListNewErrors(step->Value("HRG_ERROR", entry.errorCode), record, errorsBefore);
    step->Outcome("set: an error group");
  }
  return true;
}

}  // namespace veltra
