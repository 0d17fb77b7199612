// Writes the trimpoint and excess bed days of a record's "HRG": in episode mode the episode
// trimpoint into "Trimpoint"/"ExcessBeddays"; in spell mode the spell trimpoint chosen by
// "ADMIMETH" ("11", "12", "13" use the second value, every other method the third) into
// "SpellTrimpoint"/"SpellExcessBeddays". Excess bed days are the "EpiDur" days beyond the
// trimpoint, never negative. An HRG without a trimpoint writes nothing. Read-only after Build;
// several threads may apply it at once.
#pragma once

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"

namespace veltra {

class TrimpointCalculator {
 public:
  // Keeps a reference to the trimpoint table, which must outlive the calculator. Always true: a
  // reference data without trimpoints has an empty table.
  bool Build(ReferenceResolver& resolver);

  // False when unbuilt; true otherwise. `spellMode` selects the spell trimpoint and items.
  bool Apply(DataRecord& record, bool spellMode) const;

 private:
  const FlatViewMap<TrimpointRecord>* trimpoints_ = nullptr;
};

}  // namespace veltra
