#include "modes/apc/spell_consistency_checker.h"

#include <boost/unordered/unordered_flat_set.hpp>

#include <string_view>
#include <utility>

#include "util/text.h"

namespace veltra {
namespace {

// Remembers which kinds of problem one check has already reported.
struct ReportedOnce {
  std::vector<bool> inconsistentItems;
  bool falls = false;
  bool rises = false;
  bool notUnique = false;
};

bool ItemsAgree(const DataRecord& previous, const DataRecord& next, std::string_view item) {
  const std::string* before = previous.FindItem(item);
  const std::string* after = next.FindItem(item);
  return before != nullptr && after != nullptr && *before == *after;
}

}  // namespace

SpellConsistencyChecker::SpellConsistencyChecker(std::vector<std::string> consistentItems)
    : consistentItems_(std::move(consistentItems)) {}

bool SpellConsistencyChecker::Check(SpellRecord& spell) const {
  bool consistent = true;
  const std::vector<DataRecord>& episodes = spell.episodes;
  if (episodes.empty() || episodes.size() > kMaxEpisodes) {
    spell.AddError(ErrorEntry::Value("", "", ErrorCode::kSpellTooLong));
    consistent = false;
    if (episodes.empty()) return consistent;
  }

  ReportedOnce reported;
  reported.inconsistentItems.assign(consistentItems_.size(), false);
  boost::unordered_flat_set<std::string_view> identifiers;
  if (const std::string* first = episodes.front().FindItem("Id")) identifiers.insert(*first);

  for (std::size_t i = 1; i < episodes.size(); ++i) {
    const DataRecord& previous = episodes[i - 1];
    const DataRecord& next = episodes[i];

    for (std::size_t item = 0; item < consistentItems_.size(); ++item) {
      if (ItemsAgree(previous, next, consistentItems_[item])) continue;
      consistent = false;
      if (reported.inconsistentItems[item]) continue;
      reported.inconsistentItems[item] = true;
      spell.AddError(ErrorEntry::Value(consistentItems_[item], "", ErrorCode::kInconsistent));
    }

    const std::string* previousAge = previous.FindItem("Age");
    const std::string* nextAge = next.FindItem("Age");
    if (previousAge == nullptr || nextAge == nullptr) {
      spell.AddError(ErrorEntry::Message("Age", "Age must be present in every episode"));
      return false;
    }
    const int32_t ageBefore = ReadInt(*previousAge);
    const int32_t ageAfter = ReadInt(*nextAge);
    const int32_t duration = ReadInt(previous.ItemText("EpiDur"));
    if (ageAfter < ageBefore) {
      consistent = false;
      if (!std::exchange(reported.falls, true)) {
        spell.AddError(ErrorEntry::Value("Age", "", ErrorCode::kFalls));
      }
    }
    if (WrapSub(ageAfter, ageBefore) > WrapAdd(duration, 365) / 365) {
      consistent = false;
      if (!std::exchange(reported.rises, true)) {
        spell.AddError(ErrorEntry::Value("Age", "", ErrorCode::kRisesTooMuch));
      }
    }

    const std::string* previousId = previous.FindItem("Id");
    const std::string* nextId = next.FindItem("Id");
    if (previousId != nullptr && nextId != nullptr && !identifiers.insert(*nextId).second) {
      consistent = false;
      if (!std::exchange(reported.notUnique, true)) {
        spell.AddError(ErrorEntry::Value("Id", "", ErrorCode::kNotUnique));
      }
    }
  }
  return consistent;
}

}  // namespace veltra
