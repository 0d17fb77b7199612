// Derives a record's "BurnHRG" from the burn triggers ("Core7"/"Default"/"0"), refined through
// "Core3"/"HRG6", and reports the UZ15 burns error. Does nothing until InitBurns has succeeded.
// Read-only after initialisation.
#pragma once

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class BurnLogic {
 public:
  bool InitBurns(const QualifierLists& qualifiers, const ReferenceData& referenceData);

  // Always true.
  bool EvaluateBurn(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerGroups* burnTriggers_ = nullptr;
  const CodeMap* refinements_ = nullptr;
};

}  // namespace veltra
