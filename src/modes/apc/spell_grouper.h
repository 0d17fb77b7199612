// Pools the episodes of a spell of several episodes onto the spell record and chooses the dominant
// episode that reports for it. Precedence: the first episode when it has a non-empty "TraumaHRG";
// else the episode of the highest "ProcHier"-ranked pooled procedure when that rank exceeds 2;
// else the first episode whose primary diagnosis has the highest "DiagHier" rank; else the first
// episode. The dominant episode's diagnoses lead the spell's "Diagnosis"; repeats of the spell's
// primary diagnosis are blanked in place, and "PNCO" codes too when some episode has no "PNCO"
// code. Also copies the spell-level items from the first, dominant and last episodes and sums the
// episodes' durations and critical care days. Linear in the number of pooled codes.
// Read-only after Build; several threads may apply it at once.
#pragma once

#include "records/spell_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"

namespace veltra {

class SpellGrouper {
 public:
  // Keeps references to the "ProcHier", "DiagHier" and "PNCO" lists; false as soon as one is
  // missing.
  bool Build(ReferenceResolver& resolver);

  // Requires: `spell.procedureSources` holds an episode index for each pooled "Procedure" value;
  // positions without an entry are passed over. False when unbuilt or the spell has no episodes
  // (the latter adds the error "Zero episode spell"); true otherwise.
  bool Apply(SpellRecord& spell) const;

 private:
  bool ready_ = false;
  const ListMap* procedureHierarchy_ = nullptr;
  const ListMap* diagnosisHierarchy_ = nullptr;
  const ListMap* pnco_ = nullptr;
};

}  // namespace veltra
