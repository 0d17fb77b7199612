// Derives a record's "BurnHRG" from the burn triggers ("Core7"/"Default"/"0"), refined through
// "Core3"/"HRG6", and reports the UZ15 burns error. Does nothing until Build has succeeded.
// Read-only after Build.
#pragma once

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class BurnLogic {
 public:
  // Requires: `qualifiers` outlives this object. False when either stage is missing.
  bool Build(const QualifierLists& qualifiers, ReferenceResolver& resolver);

  // Always true.
  bool EvaluateBurn(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerGroups* burnTriggers_ = nullptr;
  const CodeMap* refinements_ = nullptr;
};

}  // namespace veltra
