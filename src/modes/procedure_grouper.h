// Picks a record's dominant procedure ("DGVP") by the "ProcHier" ranks (the highest rank wins,
// ties keep the earlier code, a rank of -1 never wins), finds its procedure HRG ("ProcHRG") from
// the "Core1"/"OPCS" triggers with the dominant procedure excluded from the rules, and reports the
// error groups UZ05 and UZ06 as indexed errors at the dominant procedure's position. A record
// without a ranked procedure is left unchanged. Holds no method-specific state: the admitted care
// and non-admitted methods both build and apply it. An unbuilt grouper returns false and writes
// nothing.
// Read-only after Build; several threads may apply it at once.
#pragma once

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class ProcedureGrouper {
 public:
  // Keeps references to `qualifiers` (which must outlive the grouper), the "Core1"/"OPCS" code map
  // and the "ProcHier" list; false when one is missing.
  bool Build(const QualifierLists& qualifiers, ReferenceResolver& resolver);

  // True when a procedure HRG was found; false otherwise (unbuilt, no procedures, no ranked
  // procedure, no matching trigger).
  bool Apply(DataRecord& record) const;

 private:
  bool ready_ = false;
  const QualifierLists* qualifiers_ = nullptr;
  const ListMap* procedureHierarchy_ = nullptr;
  const CodeMap* procedureTriggers_ = nullptr;
};

}  // namespace veltra
