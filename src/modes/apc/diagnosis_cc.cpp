#include "modes/apc/diagnosis_cc.h"

#include <string_view>

#include "trace/trace_step.h"

namespace veltra {
namespace {

// A secondary diagnosis that shares the primary's first three characters and either has "9" as
// its fourth character or repeats the primary's remainder.
bool IsNearRepeat(std::string_view primary, std::string_view code) {
  if (code.size() < 4) return false;
  if (primary.substr(0, 3) != code.substr(0, 3)) return false;
  return code[3] == '9' || code.substr(3) == primary.substr(3);
}

}  // namespace

bool AssignDiagnosisCC(DataRecord& record) {
  const Values& diagnoses = record.Array("Diagnosis");
  Values& diagnosesCC = record.Array("DiagnosisCC");
  if (diagnoses.empty()) return true;
  const std::string_view primary = diagnoses.front();
  diagnosesCC.reserve(diagnosesCC.size() + diagnoses.size());
  for (std::size_t position = 0; position < diagnoses.size(); ++position) {
    if (position > 0 && IsNearRepeat(primary, diagnoses[position])) continue;
    diagnosesCC.push_back(diagnoses[position]);
  }
  if (record.trace != nullptr) [[unlikely]] {
    TraceDerivedList(record, "DiagnosisCC", diagnosesCC,
                     "the diagnoses without the near repeats of the primary diagnosis");
  }
  return true;
}

}  // namespace veltra
