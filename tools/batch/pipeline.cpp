#include "batch/pipeline.h"

#include <algorithm>

namespace veltra::tool {

BatchPipeline::BatchPipeline(int threads, Work work, Emit emit)
    : work_(std::move(work)),
      emit_(std::move(emit)),
      limit_(static_cast<std::size_t>(std::max(threads, 1)) * 3) {
  for (int worker = 0; worker < std::max(threads, 1); ++worker) {
    workers_.emplace_back([this, worker] { RunWorker(worker); });
  }
}

BatchPipeline::~BatchPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void BatchPipeline::RunWorker(int worker) {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    workReady_.wait(lock, [this] { return stopping_ || !queue_.empty() || MayTake(); });
    uint64_t sequence = 0;
    BatchChunk chunk;
    if (!queue_.empty()) {
      sequence = queue_.front().first;
      chunk = std::move(queue_.front().second);
      queue_.pop_front();
    } else if (MayTake()) {
      sourceBusy_ = true;
      lock.unlock();
      const bool taken = source_(chunk);
      lock.lock();
      sourceBusy_ = false;
      if (!taken) {
        taking_ = false;
        lock.unlock();
        resultReady_.notify_all();
        continue;
      }
      sequence = submitted_++;
      // Another worker may take the next chunk while this one works.
      workReady_.notify_one();
    } else {
      return;
    }
    ChunkResult result;
    if (!spare_.empty()) {
      result = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    work_(worker, chunk, result);
    lock.lock();
    done_.emplace(sequence, std::move(result));
    lock.unlock();
    resultReady_.notify_all();
  }
}

void BatchPipeline::EmitReady(std::unique_lock<std::mutex>& lock) {
  for (auto next = done_.find(emitted_); next != done_.end(); next = done_.find(emitted_)) {
    ChunkResult result = std::move(next->second);
    done_.erase(next);
    lock.unlock();
    emit_(result);
    result.Clear();
    lock.lock();
    ++emitted_;
    if (spare_.size() < limit_) spare_.push_back(std::move(result));
    if (MayTake()) workReady_.notify_one();
  }
}

void BatchPipeline::Submit(BatchChunk&& chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The chunk is handed out first, so that the workers have it while results are handed back.
  queue_.emplace_back(submitted_++, std::move(chunk));
  workReady_.notify_one();
  for (;;) {
    EmitReady(lock);
    if (submitted_ - emitted_ < limit_) return;
    resultReady_.wait(lock, [this] { return done_.count(emitted_) > 0; });
  }
}

void BatchPipeline::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    EmitReady(lock);
    if (emitted_ == submitted_) return;
    resultReady_.wait(lock, [this] { return done_.count(emitted_) > 0; });
  }
}

void BatchPipeline::Drain(Source source) {
  std::unique_lock<std::mutex> lock(mutex_);
  source_ = std::move(source);
  taking_ = true;
  workReady_.notify_all();
  for (;;) {
    EmitReady(lock);
    if (Drained()) break;
    resultReady_.wait(lock, [this] { return done_.count(emitted_) > 0 || Drained(); });
  }
  source_ = nullptr;
}

}  // namespace veltra::tool
