// Checks that the episodes of one admitted care spell fit together: the spell has between 1 and 87
// episodes, each item of the checker's list agrees between consecutive episodes, the age never
// falls and rises no faster than the episode durations allow, and no episode identifier repeats.
// Problems are reported on the spell's own errors, each kind at most once per check. Configured
// once with its item list and read-only afterwards; several threads may check at once.
#pragma once

#include <string>
#include <vector>

#include "records/spell_record.h"

namespace veltra {

class SpellConsistencyChecker {
 public:
  // The items that must hold the same text in every episode, in the order they are checked.
  explicit SpellConsistencyChecker(std::vector<std::string> consistentItems);

  // False when the episodes do not fit together. Reads each episode's "Age", "Id" and net
  // "EpiDur" without creating them.
  bool Check(SpellRecord& spell) const;

  // Most episodes one spell may carry.
  static constexpr std::size_t kMaxEpisodes = 87;

 private:
  std::vector<std::string> consistentItems_;
};

}  // namespace veltra
