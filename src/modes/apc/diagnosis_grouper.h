// Finds the diagnosis HRG ("DiagHRG") of a record's primary diagnosis from the "Core1"/"ICD"
// triggers, and reports the error groups UZ01, UZ02, UZ03, UZ04 and UZ15 as indexed errors on the
// primary diagnosis. Sets the gate items to the primary diagnosis ("Diagnosis", position 0) before
// the search. Never sets "HRG". An unbuilt grouper returns false and writes nothing.
// Read-only after Build; several threads may apply it at once.
#pragma once

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class DiagnosisGrouper {
 public:
  // Keeps references to `qualifiers` (which must outlive the grouper) and to the "Core1"/"ICD"
  // code map; false when the code map is missing.
  bool Build(const QualifierLists& qualifiers, ReferenceResolver& resolver);

  // False when unbuilt or when the record has no diagnosis; true otherwise.
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const CodeMap* diagnosisTriggers_ = nullptr;
};

}  // namespace veltra
