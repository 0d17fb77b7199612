// The "NAC" grouping method (Non-Admitted Consultations (NAC)): one outpatient attendance per
// episode. Validates the attendance, combines its procedures, collects the unbundled HRGs of its
// procedures (nine stages tried as one ordered group) and of SPC ("USPC2"), and assigns its HRG:
// the procedure HRG, else the HRG of its ranked "X62" procedure, else the default trigger, else
// a consultation HRG "WF01A".."WF02D" by "FIRSTATT" and by whether "X622" or "X623" was done.
// "GroupingMethodFlag" says which ("P", "G", "O", or "U" with "UZ01Z").
//
// Group is const and changes only the spell it is given; a processor that was never initialised
// refuses every spell with its "PLUGIN" error.
#pragma once

#include <memory>

#include "modes/mode_processor.h"
#include "modes/procedure_grouper.h"
#include "modes/spc_unbundling.h"
#include "modes/unbundling_walk.h"
#include "rules/code_delete_logic.h"
#include "rules/combination_logic.h"
#include "rules/episode_validator.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class NACProcessor : public IModeProcessor {
 public:
  NACProcessor();
  bool Group(SpellRecord& spell) const override;

 protected:
  bool Build(ReferenceResolver& resolver) override;

 private:
  // What the consultation HRG rules look up.
  struct ConsultationState {
    const ListMap* procedureHierarchy = nullptr;  // "ProcHier"
    const CodeMap* procedureTriggers = nullptr;   // "Core1"/"OPCS"
    const CodeMap* defaultTriggers = nullptr;     // "Core5"/"Default"
    bool ready() const {
      return procedureHierarchy != nullptr && procedureTriggers != nullptr &&
             defaultTriggers != nullptr;
    }
  };

  // Groups one attendance; false when it leaves the spell unsuccessful.
  bool GroupAttendance(DataRecord& episode) const;
  bool CheckAttendance(DataRecord& episode) const;
  void AssignConsultationHRG(DataRecord& episode) const;
  bool AssignRankedX62HRG(DataRecord& episode) const;
  bool AssignDefaultHRG(DataRecord& episode) const;

  std::unique_ptr<EpisodeValidator> validator_;
  QualifierLists qualifiers_;
  CodeDeleteLogic codeDeleteLogic_;
  CombinationLogic combinations_;
  UnbundlingWalk unbundling_;
  SPCUnbundling spc_;
  ProcedureGrouper procedureGrouper_;
  ConsultationState consultation_;
};

}  // namespace veltra
