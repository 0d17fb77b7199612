// Lets the workers of a BatchPipeline cut one sorted CSV input into pieces for themselves (see
// RowChunker), one worker at a time, while the calling thread hands their results back in input
// order. The pieces of the first rounds (a round: a piece for each worker) and of the last stretch
// of the input are smaller, so that every worker starts soon and all finish close together. The
// texts of pieces handed back are kept (as many as the pipeline holds pieces, none far past the
// usual size) for later pieces to be cut into. KeepText and Stop are safe on any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "batch/csv_reader.h"
#include "batch/pipeline.h"
#include "batch/row_chunker.h"

namespace veltra::tool {

class PieceFeed {
 public:
  // `bytesBefore`: bytes of the input before the text the pieces are cut from.
  PieceFeed(const RowChunkSettings& settings, const CsvLimits& limits, int threads,
            uint64_t bytesBefore)
      : settings_(settings),
        limits_(limits),
        threads_(threads > 0 ? threads : 1),
        bytesBefore_(bytesBefore) {}

  const RowChunkSettings& settings() const { return settings_; }
  const CsvLimits& limits() const { return limits_; }

  // No more pieces are cut (a write failed).
  void Stop() { stop_ = true; }
  // Keeps the text of a piece handed back for a later piece.
  void KeepText(std::string& text);

  // Has the workers of `pipeline` cut `input` (of `inputBytes`, 0: not known) into pieces after
  // `unread`, text already read from it whose first line is line `firstLine`, and group them,
  // until the input ends (false) or a piece cannot be cut (true: `rest` holds the text read and
  // not handed out, and the caller reads on from the input itself). Returns once every piece's
  // result is handed back.
  bool Cut(std::FILE* input, uint64_t inputBytes, std::string unread, uint64_t firstLine,
           BatchPipeline& pipeline, TextPiece& rest);

 private:
  void TakeText(std::string& text);

  const RowChunkSettings& settings_;
  const CsvLimits& limits_;
  int threads_ = 1;
  uint64_t bytesBefore_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex spareMutex_;
  std::vector<std::string> spareTexts_;  // held by spareMutex_
};

}  // namespace veltra::tool
