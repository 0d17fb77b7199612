// Finds a record's multiple trauma HRG ("TraumaHRG"): a primary diagnosis with a "Core4"/"ICD"
// trigger gives the HRG, which the procedure ranked highest in "MTPH" ("DomTraumaProcedure", ties
// keep the earlier code) may then refine through its "Core4"/"OPCS" trigger. Leaves the gate items
// on the last value it looked up. An unbuilt grouper returns false and writes nothing.
// Read-only after Build; several threads may apply it at once.
#pragma once

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class MultipleTraumaGrouper {
 public:
  // Keeps references to `qualifiers` (which must outlive the grouper), the "Core4"/"ICD" and
  // "Core4"/"OPCS" code maps and the "MTPH" list; false as soon as one is missing.
  bool Build(const QualifierLists& qualifiers, ReferenceResolver& resolver);

  // False when unbuilt or when the record has no diagnosis; true otherwise.
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const CodeMap* diagnosisTriggers_ = nullptr;
  const CodeMap* procedureTriggers_ = nullptr;
  const ListMap* traumaHierarchy_ = nullptr;
};

}  // namespace veltra
