// The "PCC" grouping method (Paediatric Critical Care (PCC)). Each episode is one day of a
// paediatric critical care period. A day's dominant activity code (ranked by "PCCHier") is
// grouped through the "PCC1" triggers and refined through "PCC2" by the first four characters of
// that HRG. Three rules carry across the days of one spell, in spell order: "13" counts on at
// most seven days, a run of more than 90 consecutive "XB06Z" days with dominant "52" (or "53")
// moves the day to "57" (or "58"), and "DISMETH" "4" stands only on the discharge date.
// Read-only once initialised; the counts of one spell live in Group's locals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "modes/mode_processor.h"
#include "rules/episode_validator.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class PCCProcessor : public IModeProcessor {
 public:
  PCCProcessor();
  // Always true; problems are errors on the days.
  bool Group(SpellRecord& spell) const override;

 protected:
  bool Build(ReferenceResolver& resolver) override;

 private:
  // Runs of consecutive grouped days on "XB06Z" with one dominant code.
  struct LongStayRuns {
    int32_t with52 = 0;
    int32_t with53 = 0;
  };

  bool ready() const { return hierarchy_ != nullptr; }
  bool CheckDay(DataRecord& day) const;
  void GroupDay(DataRecord& day, LongStayRuns& runs) const;
  void ApplyLongStayRule(DataRecord& day, std::string_view code, std::string_view longStayCode,
                         int32_t& run) const;
  std::optional<std::size_t> FindDominant(DataRecord& day) const;
  void AssignHrg(DataRecord& day, std::size_t dominantPosition) const;

  std::optional<EpisodeValidator> validator_;
  QualifierLists qualifiers_;
  // The gating set: all three are set together, or none.
  const ListMap* hierarchy_ = nullptr;         // "PCCHier"
  const CodeMap* activityTriggers_ = nullptr;  // "PCC1" / "CCAC"
  const CodeMap* stemTriggers_ = nullptr;      // "PCC2" / "HRG6"
};

}  // namespace veltra
