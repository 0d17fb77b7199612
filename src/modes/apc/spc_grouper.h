// The SPC unbundled HRG of an admitted care episode: the treatment specialty looked up under
// "USPC1", falling back to the code "SPC3" under "USPC3", appended to "UnbundledHRG" with "*" and
// the "SPCDAYS" count. A matching "UZ99" appends nothing (and, from "USPC1", stops the fallback).
// Leaves the gate items as they are. Read-only after Build; Apply changes only the episode.
#pragma once

#include "modes/spc_unbundling.h"
#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class SPCGrouper {
 public:
  // Requires: `qualifiers` outlives this grouper. Replaces whatever an earlier Build held; false
  // when a stage or code type is missing.
  bool Build(const QualifierLists& qualifiers, ReferenceResolver& resolver);

  // False only when the grouper is not built (then nothing is written).
  bool Apply(DataRecord& episode) const;

 private:
  SPCUnbundling spc_;
};

}  // namespace veltra
