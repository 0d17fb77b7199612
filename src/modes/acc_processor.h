// The "ACC" grouping method (Adult Critical Care (ACC)). Each episode is one adult critical care
// period: its unit function and ten day counts are validated, the counts are gathered into
// "ACCDays" for the rules, the HRG comes from the "ACC1" triggers of the unit function, and the
// period's length ("Calc_CC_Days") and consistency flag ("Flag") are worked out from its dates.
// Read-only once initialised; Group writes only to the spell it is given.
#pragma once

#include <optional>

#include "modes/mode_processor.h"
#include "rules/episode_validator.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class ACCProcessor : public IModeProcessor {
 public:
  ACCProcessor();
  // Always true; problems are errors on the episodes.
  bool Group(SpellRecord& spell) const override;

 protected:
  bool Build(ReferenceResolver& resolver) override;

 private:
  void AssignHrg(DataRecord& episode) const;

  std::optional<EpisodeValidator> validator_;
  QualifierLists qualifiers_;
  const CodeMap* unitTriggers_ = nullptr;  // "ACC1" / "ACC_CCUF"
};

}  // namespace veltra
