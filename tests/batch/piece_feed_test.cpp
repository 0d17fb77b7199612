// The workers cut an input into pieces that hold every line once, in order and numbered as the
// input numbers them: small in the first rounds, growing to the size asked for, and small again
// towards the end of the input; a write that failed stops the cutting, and where no cut is found
// the rest comes back to the caller.
#include "batch/piece_feed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "batch/pipeline.h"

namespace veltra::tool {
namespace {

struct Piece {
  std::size_t bytes = 0;
  uint64_t firstLine = 0;
};

// `spells` spells of two rows each, of 64 bytes a row ("S000001,0,xx...x").
std::string Rows(int spells) {
  std::string text;
  char row[65];
  for (int spell = 0; spell < spells; ++spell) {
    for (int number = 0; number < 2; ++number) {
      std::snprintf(row, sizeof row, "S%06d,%d,%053d\n", spell, number, 0);
      text.append(row, 64);
    }
  }
  return text;
}

struct Cutting {
  std::vector<Piece> pieces;
  std::string joined;
  bool noCut = false;
  TextPiece rest;
};

Cutting CutAll(const std::string& text, int threads, std::size_t pieceBytes,
               std::size_t maxBytes = std::size_t{16} << 20, std::size_t stopAfter = 0) {
  std::FILE* input = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), input);
  std::rewind(input);
  RowChunkSettings settings;
  settings.cells = 3;
  settings.spellIdColumn = 0;
  settings.targetBytes = pieceBytes;
  settings.maxBytes = maxBytes;
  const CsvLimits limits;
  // The header's 6 bytes were read before.
  PieceFeed feed(settings, limits, threads, 6);
  Cutting cutting;
  {
    BatchPipeline pipeline(
        threads,
        [](int, BatchChunk& chunk, ChunkResult& result) {
          result.firstLine = chunk.firstLine;
          result.text = std::move(chunk.text);
        },
        [&](ChunkResult& result) {
          cutting.pieces.push_back({result.text.size(), result.firstLine});
          cutting.joined += result.text;
          feed.KeepText(result.text);
          if (stopAfter > 0 && cutting.pieces.size() == stopAfter) feed.Stop();
        });
    cutting.noCut = feed.Cut(input, text.size() + 6, "", 2, pipeline, cutting.rest);
  }
  std::fclose(input);
  return cutting;
}

TEST(PieceFeedTest, PiecesGrowFromTheFirstRoundsAndShrinkTowardsTheEnd) {
  const std::string text = Rows(40000);  // about 5 MB
  constexpr int kThreads = 3;
  constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
  const Cutting cutting = CutAll(text, kThreads, kPieceBytes);
  EXPECT_FALSE(cutting.noCut);
  EXPECT_EQ(cutting.joined, text);
  uint64_t line = 2;
  for (const Piece& piece : cutting.pieces) {
    EXPECT_EQ(piece.firstLine, line);
    line += piece.bytes / 64;  // every row is 64 bytes
  }
  ASSERT_GT(cutting.pieces.size(), 3u * kThreads + 2);
  // A piece ends at the first place it may after its target: within one spell (128 bytes).
  const std::size_t rounds[] = {32 << 10, 64 << 10, 128 << 10, 256 << 10};
  for (std::size_t i = 0; i < 4 * kThreads; ++i) {
    EXPECT_GE(cutting.pieces[i].bytes, rounds[i / kThreads]) << i;
    EXPECT_LE(cutting.pieces[i].bytes, rounds[i / kThreads] + 128) << i;
  }
  EXPECT_LE(cutting.pieces.back().bytes, std::size_t{64} << 10);
  EXPECT_LE(cutting.pieces[cutting.pieces.size() - 2].bytes, (std::size_t{64} << 10) + 128);
}

TEST(PieceFeedTest, AFailedWriteStopsTheCutting) {
  const std::string text = Rows(20000);
  const Cutting cutting = CutAll(text, 2, std::size_t{16} << 10, std::size_t{16} << 20, 5);
  EXPECT_FALSE(cutting.noCut);
  // The pieces already taken by the workers are handed back too, no more.
  EXPECT_GE(cutting.pieces.size(), 5u);
  EXPECT_LE(cutting.pieces.size(), 5u + 2 * 3);
  EXPECT_EQ(cutting.joined, text.substr(0, cutting.joined.size()));
}

TEST(PieceFeedTest, WhereNoCutIsFoundTheRestComesBack) {
  // One spell of many rows past the first pieces: no cut within the bytes allowed.
  std::string text = Rows(100);
  for (int row = 0; row < 2000; ++row) text.append("LONG,1,x\n");
  const Cutting cutting = CutAll(text, 2, 1024, 8192);
  EXPECT_TRUE(cutting.noCut);
  EXPECT_EQ(cutting.joined + cutting.rest.text,
            text.substr(0, cutting.joined.size() + cutting.rest.text.size()));
  EXPECT_EQ(cutting.rest.firstLine, 2 + cutting.joined.size() / 64);
}

}  // namespace
}  // namespace veltra::tool
