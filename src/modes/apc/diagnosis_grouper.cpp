#include "modes/apc/diagnosis_grouper.h"

#include <cstdint>
#include <string_view>

#include "rules/trigger_search.h"

namespace veltra {
namespace {

// The catalogue code of a diagnosis error group; kNone for a code that is not reported.
int32_t DiagnosisErrorCode(std::string_view errorCode) {
  if (errorCode == "UZ01") return error_code::kUZ01;
  if (errorCode == "UZ02") return error_code::kUZ02;
  if (errorCode == "UZ03") return error_code::kUZ03;
  if (errorCode == "UZ04") return error_code::kUZ04;
  if (errorCode == "UZ15") return error_code::kUZ15;
  return error_code::kNone;
}

}  // namespace

bool DiagnosisGrouper::Build(const QualifierLists& qualifiers,
                             const ReferenceData& referenceData) {
  qualifiers_ = &qualifiers;
  diagnosisTriggers_ = referenceData.FindCodeMap("Core1", "ICD");
  return diagnosisTriggers_ != nullptr;
}

bool DiagnosisGrouper::Apply(DataRecord& record) const {
  if (qualifiers_ == nullptr || diagnosisTriggers_ == nullptr) return false;
  const Values& diagnoses = record.Array("Diagnosis");
  if (diagnoses.empty()) return false;
  const std::string& primary = diagnoses.front();

  SetGateItems(record, "Diagnosis", 0);
  const TriggerMatch match =
      FindCodeTrigger(*qualifiers_, record, diagnosisTriggers_, primary, false);
  if (!match) return true;

  const TriggerEntry& entry = *match.entry;
  record.InsertItem("DiagHRG", entry.hrg);
  if (!entry.hrg.starts_with('U')) return true;

  record.SetItem("HRG_ERROR", entry.errorCode);
  const int32_t code = DiagnosisErrorCode(entry.errorCode);
  if (code != error_code::kNone) record.AddError(ErrorEntry::Indexed("Diagnosis", primary, 0, code));
  return true;
}

}  // namespace veltra
