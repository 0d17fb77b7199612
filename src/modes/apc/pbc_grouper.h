// Assigns a record's "PBC" item from the "PBC1"/"ICD" triggers: "PBC" followed by the HRG of the
// first matching trigger entry, or "PBC02U1" when there is no diagnosis or no match. An episode is
// looked up by its primary diagnosis, a spell by its "PDiag". An existing "PBC" is never replaced.
// The gate items are left as the previous step left them. An unbuilt grouper writes "PBC02U1".
// Read-only after Build; several threads may apply it at once.
#pragma once

#include <string_view>

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class PBCGrouper {
 public:
  // Keeps references to `qualifiers` (which must outlive the grouper) and to the "PBC1"/"ICD" code
  // map; false when the code map is missing.
  bool Build(const QualifierLists& qualifiers, ReferenceResolver& resolver);

  // Episode form, from the first value of "Diagnosis". False when unbuilt or without diagnoses.
  bool ApplyEpisode(DataRecord& record) const;
  // Spell form, from "PDiag" (created empty when absent). False when unbuilt or "PDiag" is empty.
  bool ApplySpell(DataRecord& record) const;

 private:
  bool AssignFrom(DataRecord& record, std::string_view diagnosis) const;

  const QualifierLists* qualifiers_ = nullptr;
  const CodeMap* pbcTriggers_ = nullptr;
};

}  // namespace veltra
