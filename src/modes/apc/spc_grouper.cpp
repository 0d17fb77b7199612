#include "modes/apc/spc_grouper.h"

namespace veltra {

bool SPCGrouper::Build(const QualifierLists& qualifiers, ReferenceResolver& resolver) {
  const SPCPlan plan{"USPC1", "USPC3", "SPC", "SPC3", true};
  return spc_.Build(qualifiers, resolver, plan);
}

bool SPCGrouper::Apply(DataRecord& episode) const { return spc_.Apply(episode); }

}  // namespace veltra
