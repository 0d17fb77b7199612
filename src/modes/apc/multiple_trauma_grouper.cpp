#include "modes/apc/multiple_trauma_grouper.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "rules/dominant_code.h"
#include "rules/trigger_search.h"
#include "trace/trace_step.h"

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
  TraceStep step(record, "MultipleTraumaGrouper",
                 "a trauma HRG from the primary diagnosis, refined by the trauma procedure");
  if (qualifiers_ == nullptr || diagnosisTriggers_ == nullptr) return false;
  const Values& diagnoses = record.Array("Diagnosis");
  if (diagnoses.empty()) return false;

  // A trauma HRG needs a qualifying primary diagnosis.
  SetGateItems(record, "Diagnosis", 0);
  const TriggerMatch diagnosisMatch =
      FindCodeTrigger(*qualifiers_, record, diagnosisTriggers_, diagnoses.front(), Dgvp::kCounted);
  if (!diagnosisMatch) {
    if (step) step->Outcome("none: the primary diagnosis is no trauma code");
    return true;
  }
  record.SetItem("TraumaHRG", diagnosisMatch.entry->hrg);
  if (step) step->Value("TraumaHRG", diagnosisMatch.entry->hrg).Outcome("set from the diagnosis");

  // The procedure ranked highest in "MTPH" may refine it; ties keep the earlier procedure.
  const Values& procedures = record.Array("Procedure");
  if (procedures.empty()) return true;
  const std::optional<DominantCode> found = FindDominantCode(procedures, traumaHierarchy_, -1);
  if (step) {
    TraceDominantCode(record, "Procedure", procedures, traumaHierarchy_, found.has_value(),
                      found ? found->position : 0, found ? found->rank : 0);
  }
  if (!found) return true;
  const std::size_t dominant = found->position;
  const std::string& procedure = procedures[dominant];
  record.SetItem("DomTraumaProcedure", procedure);

  SetGateItems(record, "Procedure", dominant);
  const TriggerMatch procedureMatch =
      FindCodeTrigger(*qualifiers_, record, procedureTriggers_, procedure, Dgvp::kCounted);
  if (procedureMatch) record.SetItem("TraumaHRG", procedureMatch.entry->hrg);
  if (step && procedureMatch) {
    step->Set("TraumaHRG", procedureMatch.entry->hrg).Outcome("refined by the procedure");
  }
  return true;
}

}  // namespace veltra
