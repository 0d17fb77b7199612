// The "NCC" grouping method (Neonatal Critical Care (NCC)). Each episode is one day of a
// neonatal critical care period, grouped on its own: the weight is banded into "PerWtBand", the
// day is checked, supplementary activity codes ("99", "09", "01") are added from gestation, age,
// weight band and discharge, and the dominant activity code (ranked by "NCCHier") is grouped
// through the "NCC1" triggers, whose "UZ11" and "UZ21" outcomes are reported as errors.
// Read-only once initialised; Group writes only to the spell it is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "modes/mode_processor.h"
#include "rules/episode_validator.h"
#include "rules/qualifier_lists.h"

namespace veltra {

// The weight band of a weight text: "0001_2000" for 0 < w <= 2, "2001_9999" for 2 < w < 10, when
// the text has only digits and at most one point, with at most three digits on either side of it
// (the weight read in single precision); otherwise the text itself.
std::string WeightBand(std::string_view weight);

class NCCProcessor : public IModeProcessor {
 public:
  NCCProcessor();
  // Always true; day errors do not affect the spell's success, only spell errors do.
  bool Group(SpellRecord& spell) const override;

 protected:
  bool Build(ReferenceResolver& resolver) override;

 private:
  bool ready() const { return hierarchy_ != nullptr; }
  bool CheckDay(DataRecord& day) const;
  void AssignHrg(DataRecord& day) const;

  std::optional<EpisodeValidator> validator_;
  QualifierLists qualifiers_;
  // The gating set: both are set together, or neither.
  const ListMap* hierarchy_ = nullptr;         // "NCCHier"
  const CodeMap* activityTriggers_ = nullptr;  // "NCC1" / "CCAC"
};

}  // namespace veltra
