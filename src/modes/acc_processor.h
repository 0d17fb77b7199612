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
  const char* Name() const override { return "ACC"; }
  const char* Description() const override { return "Adult Critical Care (ACC)"; }
  bool Initialise(const ReferenceData& referenceData) override;
  // Always true; problems are errors on the episodes.
  bool Group(SpellRecord& spell) const override;
  const FieldList& OutputSpellFields() const override { return outputSpellFields_; }
  const FieldList& OutputEpisodeFields() const override { return outputEpisodeFields_; }
  const FieldList& InputSpellFields() const override { return inputSpellFields_; }
  const FieldList& InputEpisodeFields() const override { return inputEpisodeFields_; }
  int32_t MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }

 private:
  void AssignHrg(DataRecord& episode) const;

  std::optional<EpisodeValidator> validator_;
  QualifierLists qualifiers_;
  const CodeMap* unitTriggers_ = nullptr;  // "ACC1" / "ACC_CCUF"
  FieldList outputSpellFields_;
  FieldList outputEpisodeFields_;
  FieldList inputSpellFields_;
  FieldList inputEpisodeFields_;
};

}  // namespace veltra
