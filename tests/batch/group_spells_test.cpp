#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "batch/pipeline.h"
#include "batch/spells.h"

namespace veltra::tool {
namespace {

BatchLayout LayoutWithSpellId(bool withSpellId) {
  BatchLayout layout;
  layout.cellCount = 2;
  if (withSpellId) layout.spellIdColumn = 0;
  return layout;
}

// "spell:rows" per spell, "!" marking a rejected piece, "|" between chunks; notes as
// "lines: text".
struct Collected {
  std::string chunks;
  std::vector<std::string> notes;
};

SpellSettings Settings(int32_t maxEpisodes, std::size_t chunkRows, std::size_t maxSpellRows) {
  return {"ACC", maxEpisodes, maxSpellRows, chunkRows};
}

template <typename Spells>
Collected Assemble(const BatchLayout& layout, const std::vector<std::string>& spellIds,
                   SpellSettings settings, bool unsorted = false) {
  Collected collected;
  auto submit = [&](BatchChunk&& chunk) {
    if (!collected.chunks.empty()) collected.chunks += "|";
    for (const SpellRows& spell : chunk.spells) {
      collected.chunks += spell.spellId + ":" + std::to_string(spell.rows.size()) +
                          (spell.rejection.empty() ? "" : "!") + " ";
    }
  };
  auto note = [&](const BatchNote& note) {
    collected.notes.push_back(std::to_string(note.line) + "-" + std::to_string(note.lastLine) +
                              ": " + note.text);
  };
  std::unique_ptr<Spells> spells;
  if constexpr (std::is_same_v<Spells, UnsortedSpells>) {
    spells = std::make_unique<Spells>(layout, settings, uint64_t{1} << 20, submit, note);
  } else {
    spells = std::make_unique<Spells>(layout, settings, submit, note);
  }
  uint64_t line = 2;
  for (const std::string& id : spellIds) {
    EpisodeRow row;
    row.line = line;
    row.ordinal = line++ - 2;
    row.cells = {id, "x"};
    spells->Add(std::move(row));
  }
  spells->Finish();
  (void)unsorted;
  return collected;
}

TEST(GroupSpellsTest, AdjacentRowsWithOneSpellIdFormOneSpell) {
  const Collected collected = Assemble<SpellAssembler>(
      LayoutWithSpellId(true), {"a", "a", "b", "c", "c", "c"}, Settings(3, 100, 10));
  EXPECT_EQ(collected.chunks, "a:2 b:1 c:3 ");
  EXPECT_TRUE(collected.notes.empty());
}

TEST(GroupSpellsTest, RowsWithABlankSpellIdAreNotJoined) {
  const Collected collected = Assemble<SpellAssembler>(
      LayoutWithSpellId(true), {"a", "", "", "b", "b", ""}, Settings(3, 100, 10));
  EXPECT_EQ(collected.chunks, "a:1 :1 :1 b:2 :1 ");
  EXPECT_TRUE(collected.notes.empty());
}

TEST(GroupSpellsTest, WithoutSpellIdEveryRowIsASpellNumberedFromOne) {
  const Collected collected =
      Assemble<SpellAssembler>(LayoutWithSpellId(false), {"a", "a", "a"}, Settings(3, 2, 10));
  EXPECT_EQ(collected.chunks, "1:1 2:1 |3:1 ");
}

TEST(GroupSpellsTest, SpellPastTheMethodsLimitIsSentWholeWithOneNote) {
  const Collected collected = Assemble<SpellAssembler>(
      LayoutWithSpellId(true), {"a", "b", "b", "b", "c"}, Settings(1, 100, 10));
  EXPECT_EQ(collected.chunks, "a:1 b:3 c:1 ");
  ASSERT_EQ(collected.notes.size(), 1u);
  EXPECT_EQ(collected.notes[0],
            "3-5: spell \"b\" has 3 rows, more than the 1 episode method ACC publishes as its "
            "limit; it is grouped whole and the method decides");
}

TEST(GroupSpellsTest, SpellPastTheRowLimitIsRejectedInPiecesWithOneNote) {
  const Collected collected = Assemble<SpellAssembler>(
      LayoutWithSpellId(true), {"a", "b", "b", "b", "b", "b", "c"}, Settings(1, 2, 3));
  EXPECT_EQ(collected.chunks, "a:1 b:4! |b:1! c:1 ");
  ASSERT_EQ(collected.notes.size(), 1u);
  EXPECT_EQ(collected.notes[0],
            "3-7: spell \"b\" has 5 rows, more than the 3 rows one spell may have; it is not "
            "grouped");
}

TEST(GroupSpellsTest, SpellIdComingBackIsRejectedNamingBothPlaces) {
  const Collected collected = Assemble<SpellAssembler>(
      LayoutWithSpellId(true), {"a", "a", "b", "a", "c", "b"}, Settings(3, 100, 10));
  EXPECT_EQ(collected.chunks, "a:2 b:1 a:1! c:1 b:1! ");
  ASSERT_EQ(collected.notes.size(), 2u);
  EXPECT_EQ(collected.notes[0],
            "5-5: spell \"a\" comes again after other rows: its rows on line 2-3 were grouped "
            "without these, which are not grouped (sort the input by SpellId, or give --unsorted "
            "to group every spell whole)");
  EXPECT_NE(collected.notes[1].find("its rows on line 4 were grouped"), std::string::npos);
}

TEST(GroupSpellsTest, UnsortedRowsAreGroupedWholeInTheOrderOfTheirFirstRow) {
  const Collected collected = Assemble<UnsortedSpells>(
      LayoutWithSpellId(true), {"a", "b", "", "a", "c", "b", "a"}, Settings(3, 100, 10));
  EXPECT_EQ(collected.chunks, "a:3 b:2 :1 c:1 ");
  EXPECT_TRUE(collected.notes.empty());
}

TEST(GroupSpellsTest, UnsortedRowsStopAtTheirByteFigure) {
  const BatchLayout layout = LayoutWithSpellId(true);
  const CsvRow cells{"a", "x"};
  const uint64_t perRow = UnsortedSpells::BytesOf(cells);
  UnsortedSpells spells(
      layout, Settings(3, 100, 10), 3 * perRow, [](BatchChunk&&) {}, [](const BatchNote&) {});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(spells.Add({2, 0, 0, cells}));
  EXPECT_FALSE(spells.Add({5, 0, 3, cells}));
}

TEST(GroupSpellsTest, PipelineHandsResultsBackInSubmissionOrder) {
  std::vector<uint64_t> order;
  std::atomic<int> running{0};
  std::atomic<int> mostRunning{0};
  {
    BatchPipeline pipeline(
        4,
        [&](int, BatchChunk& chunk, ChunkResult& result) {
          const int now = ++running;
          for (int seen = mostRunning;
               now > seen && !mostRunning.compare_exchange_weak(seen, now);) {
          }
          // Later chunks finish sooner, so order has to be restored.
          std::this_thread::sleep_for(std::chrono::microseconds(500 * (10 - chunk.rowCount % 10)));
          result.rowsWritten = chunk.rowCount;
          --running;
        },
        [&](ChunkResult& result) { order.push_back(result.rowsWritten); });
    for (uint64_t i = 0; i < 40; ++i) {
      BatchChunk chunk;
      chunk.rowCount = i;
      pipeline.Submit(std::move(chunk));
    }
    pipeline.Finish();
  }
  std::vector<uint64_t> expected(40);
  for (uint64_t i = 0; i < 40; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_LE(mostRunning.load(), 4);
}

}  // namespace
}  // namespace veltra::tool
