// Runs chunks of work on a fixed number of worker threads and hands their results back in the
// order the chunks were submitted, on the submitting thread. The chunks are submitted by that
// thread (Submit), or taken by the workers themselves from a source (Drain), one worker at a time,
// so that no one thread has to keep every worker fed. At most a fixed number of chunks (a few per
// worker) are queued, running or waiting to be handed back at any time: Submit blocks, and no
// worker takes from the source, until there is room, so memory stays bounded whatever the input
// size. A result handed back is
// emptied and given to a later chunk, so that the workers write into texts that have their room
// already (no more results are kept than can be under way).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "batch/spell_grouper.h"
#include "batch/spells.h"

namespace veltra::tool {

class BatchPipeline {
 public:
  // `work(worker, chunk, result)` runs on worker thread number `worker` (0 to threads-1);
  // `emit(result)` runs on the thread that calls Submit and Finish, in submission order.
  using Work = std::function<void(int, BatchChunk&, ChunkResult&)>;
  using Emit = std::function<void(ChunkResult&)>;
  // `source(chunk)` fills the next chunk and says true, or says false once it has no more.
  using Source = std::function<bool(BatchChunk&)>;

  BatchPipeline(int threads, Work work, Emit emit);
  ~BatchPipeline();
  BatchPipeline(const BatchPipeline&) = delete;
  BatchPipeline& operator=(const BatchPipeline&) = delete;

  void Submit(BatchChunk&& chunk);
  // Waits for every submitted chunk and hands back the remaining results.
  void Finish();
  // Lets the workers take chunks from `source` (on their threads, one at a time) until it has no
  // more, handing back their results in the order they were taken; returns once every one is
  // handed back. Requires: no chunk submitted and not yet handed back.
  void Drain(Source source);

 private:
  void RunWorker(int worker);
  // Hands back, in order, every result that is ready. Requires: `lock` holds mutex_.
  void EmitReady(std::unique_lock<std::mutex>& lock);
  // Whether a worker may take the next chunk from the source. Requires: mutex_ held.
  bool MayTake() const { return taking_ && !sourceBusy_ && submitted_ - emitted_ < limit_; }
  // Whether the source is done with and every chunk handed back. Requires: mutex_ held.
  bool Drained() const { return !taking_ && !sourceBusy_ && emitted_ == submitted_; }

  Work work_;
  Emit emit_;
  std::size_t limit_;

  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable resultReady_;
  std::deque<std::pair<uint64_t, BatchChunk>> queue_;
  std::map<uint64_t, ChunkResult> done_;
  std::vector<ChunkResult> spare_;  // handed back and emptied, for the next chunks
  uint64_t submitted_ = 0;
  uint64_t emitted_ = 0;
  bool stopping_ = false;
  Source source_;
  bool taking_ = false;      // the workers take chunks from source_
  bool sourceBusy_ = false;  // a worker is in source_
  std::vector<std::thread> workers_;
};

}  // namespace veltra::tool
