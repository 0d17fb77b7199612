// The combination step: each procedure code that has combination entries whose rule set passes is
// replaced by the entry's combined code, and the procedures that rule set covers are blanked.
// Does nothing until Build has succeeded. Read-only after Build.
#pragma once

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/code_delete_logic.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class CombinationLogic {
 public:
  // Requires: `codeDeleteLogic` and `qualifiers` outlive this object. Keeps the references; true
  // only when the "Site" and "Approach" lists exist.
  bool Build(const CodeDeleteLogic& codeDeleteLogic, const QualifierLists& qualifiers,
             ReferenceResolver& resolver);

  // False when not built; otherwise combines the record's "Procedure" and returns true.
  bool ApplyCombinations(DataRecord& record) const;

 private:
  bool enabled_ = false;
  const ListMap* site_ = nullptr;
  const ListMap* approach_ = nullptr;
  const QualifierLists* qualifiers_ = nullptr;
  const FlatViewMap<std::vector<TriggerEntry>>* combinations_ = nullptr;
  const CodeDeleteLogic* codeDeleteLogic_ = nullptr;
};

}  // namespace veltra
