// The "NRD" grouping method (National Renal Dataset (NRD)). Each episode is one renal record: its
// items are checked (the blood-borne-virus flags upper-cased first), "HCV", "HBV" and "HIV" are
// appended to "RenalBBV", and the "RenalMod" code is grouped through the "Renal" / "RenalMod"
// triggers, whose "UZ14" outcome is reported as an error. Group fails, with a spell error, when
// Initialise has not succeeded. Read-only once initialised; Group writes only to the spell.
#pragma once

#include <optional>

#include "modes/mode_processor.h"
#include "rules/episode_validator.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class RenalProcessor : public IModeProcessor {
 public:
  RenalProcessor();
  // False, with the spell error "Renal Processor has not been initalised", when Initialise has
  // not succeeded; otherwise true.
  bool Group(SpellRecord& spell) const override;

 protected:
  bool Build(ReferenceResolver& resolver) override;

 private:
  bool PrepareEpisode(DataRecord& episode) const;
  void GroupEpisode(DataRecord& episode) const;

  const CodeMap* renalTriggers_ = nullptr;  // "Renal" / "RenalMod"
  std::optional<EpisodeValidator> validator_;
  QualifierLists qualifiers_;
};

}  // namespace veltra
