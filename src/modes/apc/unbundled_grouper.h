// The unbundled HRGs of an admitted care episode: its procedures, tried stage by stage ("Uassess",
// "UChem1", "UChem2", "UDrugs", "URad", then "URadiot1", "URadiot2", "Urehab", "URenal"), and its
// treatment specialty under "UNPCC", tried once between "URad" and "URadiot1". Each value found is
// appended to "UnbundledHRG" ("Urehab" values carry "*" and the "REHABILITATIONDAYS" count); a
// procedure that triggers one is consumed by the code deletion, so later steps no longer see it.
// A missing "UNPCC" stage only leaves the specialty step out. Read-only after Build; Apply changes
// only the episode it is given.
#pragma once

#include "modes/unbundling_walk.h"
#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/code_delete_logic.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class UnbundledGrouper {
 public:
  // Requires: `qualifiers` and `codeDeleteLogic` outlive this grouper. Replaces whatever an earlier
  // Build held; false when a stage or code type is missing.
  bool Build(const QualifierLists& qualifiers, const CodeDeleteLogic& codeDeleteLogic,
             ReferenceResolver& resolver);

  // False when the episode got an unbundled "UZ01Z" or the grouper is not built (then nothing is
  // written); true otherwise.
  bool Apply(DataRecord& episode) const;

 private:
  UnbundlingWalk walk_;
};

}  // namespace veltra
