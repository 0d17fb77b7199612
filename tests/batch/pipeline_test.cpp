#include "batch/pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace veltra::tool {
namespace {

// Each chunk's result is what its own work wrote, whatever result an earlier chunk left behind:
// the work appends to every text and list and counts up from the tallies it finds.
TEST(BatchPipelineTest, EachChunkGetsAnEmptyResultInSubmissionOrder) {
  for (int threads : {1, 2, 4}) {
    std::vector<std::string> emitted;
    std::vector<uint64_t> counts;
    {
      BatchPipeline pipeline(
          threads,
          [](int, BatchChunk& chunk, ChunkResult& result) {
            // Work of very different sizes, so that results come back out of order.
            result.output.append(chunk.firstLine % 3 == 0 ? 100000 : 10, 'x');
            result.output += '|';
            result.output += std::to_string(chunk.firstLine);
            result.errors += std::to_string(chunk.firstLine);
            result.notes.push_back({0, chunk.firstLine, chunk.firstLine, "note"});
            result.rowEnds.emplace_back(chunk.firstLine, result.output.size());
            result.spells.try_emplace(chunk.firstLine, SpellPlace{});
            result.rowsRead += 1;
            result.rowsWritten += 1;
            result.summary.CountEpisodeHrg("AA01A");
          },
          [&](ChunkResult& result) {
            emitted.push_back(result.output.substr(result.output.find('|')) + " " + result.errors +
                              " " + std::to_string(result.notes.size()) + " " +
                              std::to_string(result.rowEnds.size()) + " " +
                              std::to_string(result.spells.size()));
            counts.push_back(result.rowsRead + result.rowsWritten + result.summary.hrgs["AA01A"]);
          });
      for (uint64_t line = 1; line <= 40; ++line) {
        BatchChunk chunk;
        chunk.firstLine = line;
        pipeline.Submit(std::move(chunk));
      }
      pipeline.Finish();
    }
    ASSERT_EQ(emitted.size(), 40u) << threads << " threads";
    for (uint64_t line = 1; line <= 40; ++line) {
      const std::string text = std::to_string(line);
      std::string expected(1, '|');
      expected += text + " " + text + " 1 1 1";
      EXPECT_EQ(emitted[line - 1], expected) << threads << " threads";
      EXPECT_EQ(counts[line - 1], 3u) << threads << " threads";
    }
  }
}

// Chunks the workers take from a source come back in the order they were taken, on the thread
// that drains, with never more under way than the pipeline holds; the source is called by one
// worker at a time, and chunks submitted after it has no more follow on.
TEST(BatchPipelineTest, WorkersTakeChunksFromASourceInOrder) {
  for (int threads : {1, 2, 4}) {
    std::vector<uint64_t> emitted;
    std::atomic<uint64_t> handedBack{0};
    std::atomic<int> inSource{0};
    bool overlapped = false;
    uint64_t mostUnderWay = 0;
    std::thread::id drainer = std::this_thread::get_id();
    bool emittedElsewhere = false;
    {
      BatchPipeline pipeline(
          threads,
          [](int, BatchChunk& chunk, ChunkResult& result) {
            result.output.append(chunk.firstLine % 3 == 0 ? 100000 : 10, 'x');
            result.firstLine = chunk.firstLine;
          },
          [&](ChunkResult& result) {
            emittedElsewhere = emittedElsewhere || std::this_thread::get_id() != drainer;
            emitted.push_back(result.firstLine);
            ++handedBack;
          });
      uint64_t next = 1;
      pipeline.Drain([&](BatchChunk& chunk) {
        overlapped = overlapped || inSource++ > 0;
        const bool more = next <= 60;
        if (more) {
          mostUnderWay = std::max(mostUnderWay, next - handedBack.load());
          chunk.firstLine = next++;
        }
        --inSource;
        return more;
      });
      EXPECT_EQ(handedBack.load(), 60u);
      for (uint64_t line = 61; line <= 70; ++line) {
        BatchChunk chunk;
        chunk.firstLine = line;
        pipeline.Submit(std::move(chunk));
      }
      pipeline.Finish();
    }
    ASSERT_EQ(emitted.size(), 70u) << threads << " threads";
    for (uint64_t line = 1; line <= 70; ++line) EXPECT_EQ(emitted[line - 1], line);
    EXPECT_FALSE(overlapped) << threads << " threads";
    EXPECT_FALSE(emittedElsewhere) << threads << " threads";
    EXPECT_LE(mostUnderWay, static_cast<uint64_t>(threads) * 3) << threads << " threads";
  }
}

}  // namespace
}  // namespace veltra::tool
