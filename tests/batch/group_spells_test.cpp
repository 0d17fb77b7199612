#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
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

// "spell:rows" per spell, "!" marking a refused piece, "|" between chunks.
struct Collected {
  std::string chunks;
  std::vector<std::string> notes;
};

Collected Assemble(const BatchLayout& layout, int32_t maxEpisodes, std::size_t chunkRows,
                   const std::vector<std::string>& spellIds) {
  Collected collected;
  SpellAssembler assembler(
      layout, "ACC", maxEpisodes, chunkRows,
      [&](BatchChunk&& chunk) {
        if (!collected.chunks.empty()) collected.chunks += "|";
        for (const SpellRows& spell : chunk.spells) {
          collected.chunks += spell.spellId + ":" + std::to_string(spell.rows.size()) +
                              (spell.refused ? "!" : "") + " ";
        }
      },
      [&](const std::string& note) { collected.notes.push_back(note); });
  uint64_t line = 2;
  for (const std::string& id : spellIds) assembler.Add(line++, {id, "x"});
  assembler.Finish();
  return collected;
}

TEST(GroupSpellsTest, ConsecutiveRowsWithOneSpellIdFormOneSpell) {
  const Collected collected =
      Assemble(LayoutWithSpellId(true), 3, 100, {"a", "a", "b", "a", "c", "c", "c"});
  EXPECT_EQ(collected.chunks, "a:2 b:1 a:1 c:3 ");
  EXPECT_TRUE(collected.notes.empty());
}

TEST(GroupSpellsTest, RowsWithABlankSpellIdAreNotJoined) {
  const Collected collected =
      Assemble(LayoutWithSpellId(true), 3, 100, {"a", "", "", "a", "a", ""});
  EXPECT_EQ(collected.chunks, "a:1 :1 :1 a:2 :1 ");
  EXPECT_TRUE(collected.notes.empty());
}

TEST(GroupSpellsTest, WithoutSpellIdEveryRowIsASpellNumberedFromOne) {
  const Collected collected = Assemble(LayoutWithSpellId(false), 3, 2, {"a", "a", "a"});
  EXPECT_EQ(collected.chunks, "1:1 2:1 |3:1 ");
}

TEST(GroupSpellsTest, OverlongSpellIsRefusedInPiecesWithOneMessage) {
  const Collected collected =
      Assemble(LayoutWithSpellId(true), 1, 2, {"a", "b", "b", "b", "b", "b", "c"});
  EXPECT_EQ(collected.chunks, "a:1 b:2! |b:2! |b:1! c:1 ");
  ASSERT_EQ(collected.notes.size(), 1u);
  EXPECT_EQ(collected.notes[0],
            "lines 3-7: spell \"b\" has 5 rows, more than the 1 episode method ACC takes in one "
            "spell; it is not grouped");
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
          result.rows = chunk.rowCount;
          --running;
        },
        [&](ChunkResult& result) { order.push_back(result.rows); });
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
