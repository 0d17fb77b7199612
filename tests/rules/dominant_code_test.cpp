// The dominant code search that the procedure, trauma, critical care and spell steps share: the
// highest rank wins, ties keep the earlier code, codes at or below the rank to beat never win,
// and positions the caller does not consider are passed over.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

#include "rules/dominant_code.h"
#include "rules/rule_fixture.h"

namespace veltra {
namespace {

using testing::RuleFixture;
using testing::ValuesOf;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

TEST(DominantCode, HighestRankWinsAndTiesKeepTheEarlierCode) {
  RuleFixture fixture;
  const ListMap* hierarchy =
      fixture.SetList("Hier", {{"A", 1}, {"B", 5}, {"C", 5}, {"D", 0}, {"M", -1}, {"N", -3}});
  struct Case {
    const char* what;
    Values codes;
    int32_t rankToBeat;
    std::size_t position;  // kNone: no dominant code
    int32_t rank;
  } cases[] = {
      {"highest rank", ValuesOf({"A", "B", "A"}), -1, 1, 5},
      {"a tie keeps the earlier code", ValuesOf({"C", "B"}), -1, 0, 5},
      {"unlisted codes never win", ValuesOf({"X", "", "A"}), -1, 2, 1},
      {"rank -1 never wins from -1", ValuesOf({"M", "N"}), -1, kNone, 0},
      {"rank 0 wins from -1", ValuesOf({"M", "D"}), -1, 1, 0},
      {"rank 0 does not win from 0", ValuesOf({"D"}), 0, kNone, 0},
      {"no codes", ValuesOf({}), -1, kNone, 0},
  };
  for (const Case& c : cases) {
    const std::optional<DominantCode> found = FindDominantCode(c.codes, hierarchy, c.rankToBeat);
    if (c.position == kNone) {
      EXPECT_FALSE(found) << c.what;
      continue;
    }
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(found->position, c.position) << c.what;
    EXPECT_EQ(found->rank, c.rank) << c.what;
  }
  EXPECT_FALSE(FindDominantCode(ValuesOf({"B"}), nullptr, -1)) << "no hierarchy";
}

TEST(DominantCode, PositionsNotConsideredArePassedOver) {
  RuleFixture fixture;
  const ListMap* hierarchy = fixture.SetList("Hier", {{"X621", 2}, {"X623", 4}, {"B", 9}});
  const Values codes = ValuesOf({"B", "X621", "X623", "B"});
  const auto isX62 = [&codes](std::size_t position) { return codes[position].starts_with("X62"); };
  const std::optional<DominantCode> x62 = FindDominantCode(codes, hierarchy, -1, isX62);
  ASSERT_TRUE(x62);
  EXPECT_EQ(x62->position, 2u);
  const auto firstTwo = [](std::size_t position) { return position < 2; };
  const std::optional<DominantCode> early = FindDominantCode(codes, hierarchy, -1, firstTwo);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->position, 0u);
  EXPECT_FALSE(FindDominantCode(codes, hierarchy, -1, [](std::size_t) { return false; }));
}

}  // namespace
}  // namespace veltra
