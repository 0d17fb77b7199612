// The spells taken so far answer with the very place each was added with, whether it packs or not,
// and a piece's spells are added all or none.
#include "batch/spell_places.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace veltra::tool {
namespace {

bool Same(const SpellPlace& a, const SpellPlace& b) {
  return a.file == b.file && a.firstLine == b.firstLine && a.lastLine == b.lastLine;
}

TEST(SpellPlacesTest, EveryPlaceComesBackAsItWasAdded) {
  const uint64_t bigLine = uint64_t{1} << 40;
  const SpellPlace places[] = {
      {0, 2, 2},                            // one line
      {0, 3, 9},                            // a few lines
      {0, 1, 1 + (uint64_t{1} << 24) - 2},  // the longest span that packs
      {0, 1, 1 + (uint64_t{1} << 24) - 1},  // one line longer: kept apart
      {0, bigLine - 1, bigLine + 5},        // the last first line that packs
      {0, bigLine, bigLine},                // past it
      {1, 4, 4},                            // another file
      {0, UINT64_MAX - 1, UINT64_MAX},      // the last lines there are
  };
  SeenSpells piece;
  uint64_t key = 0;  // 0 is a hash like any other
  for (const SpellPlace& place : places) piece.emplace(key++ * 0x9E3779B97F4A7C15ULL, place);
  SpellPlaces taken;
  ASSERT_TRUE(taken.AddIfAllNew(piece));
  EXPECT_EQ(taken.size(), piece.size());
  for (const auto& [hash, place] : piece) {
    SpellPlace found;
    ASSERT_TRUE(taken.Find(hash, found)) << hash;
    EXPECT_TRUE(Same(found, place)) << place.firstLine << "-" << place.lastLine;
  }
  SpellPlace none;
  EXPECT_FALSE(taken.Find(12345, none));
}

TEST(SpellPlacesTest, APieceWithASpellTakenBeforeAddsNone) {
  SpellPlaces taken;
  ASSERT_TRUE(taken.AddIfAllNew({{1, {0, 2, 3}}, {2, {0, 4, 4}}}));
  const SeenSpells next{{3, {0, 5, 5}}, {2, {0, 6, 7}}, {4, {0, 8, 8}}};
  EXPECT_FALSE(taken.AddIfAllNew(next));
  SpellPlace found;
  EXPECT_FALSE(taken.Find(3, found));
  EXPECT_FALSE(taken.Find(4, found));
  // Read again knowing the spells before it, the piece adds its new spells; the one taken
  // before keeps its first place.
  taken.Add(next);
  EXPECT_EQ(taken.size(), 4u);
  ASSERT_TRUE(taken.Find(2, found));
  EXPECT_TRUE(Same(found, {0, 4, 4}));
  ASSERT_TRUE(taken.Find(4, found));
  EXPECT_TRUE(Same(found, {0, 8, 8}));
}

TEST(SpellPlacesTest, HoldsAtMostThirtyNineBytesASpell) {
  SpellPlaces taken;
  constexpr uint64_t kSpells = 200000;
  for (uint64_t piece = 0; piece < kSpells / 1000; ++piece) {
    SeenSpells spells;
    for (uint64_t i = 0; i < 1000; ++i) {
      const uint64_t line = piece * 1000 + i + 2;
      spells.emplace(line * 0x9E3779B97F4A7C15ULL, SpellPlace{0, line, line});
    }
    ASSERT_TRUE(taken.AddIfAllNew(spells));
  }
  EXPECT_EQ(taken.size(), kSpells);
  // Seven-eighths full at most before it grows, half that just after.
  EXPECT_LE(taken.bytes(), kSpells * 17 * 16 / 7 + 4096);
}

}  // namespace
}  // namespace veltra::tool
