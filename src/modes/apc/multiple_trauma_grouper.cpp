#include "modes/apc/multiple_trauma_grouper.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "rules/dominant_code.h"
#include "rules/trigger_search.h"

namespace veltra {

bool MultipleTraumaGrouper::Build(const QualifierLists& qualifiers, ReferenceResolver& resolver) {
  qualifiers_ = &qualifiers;
  diagnosisTriggers_ = nullptr;
  procedureTriggers_ = nullptr;
  traumaHierarchy_ = nullptr;
  const CodeMap* diagnosisTriggers = resolver.Codes("Core4", "ICD");
  if (diagnosisTriggers == nullptr) return false;
  const CodeMap* procedureTriggers = resolver.Codes("Core4", "OPCS");
  if (procedureTriggers == nullptr) return false;
  const ListMap* traumaHierarchy = resolver.List("MTPH");
  if (traumaHierarchy == nullptr) return false;
  diagnosisTriggers_ = diagnosisTriggers;
  procedureTriggers_ = procedureTriggers;
  traumaHierarchy_ = traumaHierarchy;
  return true;
}

bool MultipleTraumaGrouper::Apply(DataRecord& record) const {
  if (qualifiers_ == nullptr || diagnosisTriggers_ == nullptr) return false;
  const Values& diagnoses = record.Array("Diagnosis");
  if (diagnoses.empty()) return false;

  // A trauma HRG needs a qualifying primary diagnosis.
  SetGateItems(record, "Diagnosis", 0);
  const TriggerMatch diagnosisMatch =
      FindCodeTrigger(*qualifiers_, record, diagnosisTriggers_, diagnoses.front(), Dgvp::kCounted);
  if (!diagnosisMatch) return true;
  record.SetItem("TraumaHRG", diagnosisMatch.entry->hrg);

  // The procedure ranked highest in "MTPH" may refine it; ties keep the earlier procedure.
  const Values& procedures = record.Array("Procedure");
  if (procedures.empty()) return true;
  const std::optional<DominantCode> found = FindDominantCode(procedures, traumaHierarchy_, -1);
  if (!found) return true;
  const std::size_t dominant = found->position;
  const std::string& procedure = procedures[dominant];
  record.SetItem("DomTraumaProcedure", procedure);

  SetGateItems(record, "Procedure", dominant);
  const TriggerMatch procedureMatch =
      FindCodeTrigger(*qualifiers_, record, procedureTriggers_, procedure, Dgvp::kCounted);
  if (procedureMatch) record.SetItem("TraumaHRG", procedureMatch.entry->hrg);
  return true;
}

}  // namespace veltra
