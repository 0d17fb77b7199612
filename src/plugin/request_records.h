// The records a request is read into (the request's members, its spell record and a copy of its
// text to read in place), and the pool of them that a Grouper keeps from one request to the next
// so that their storage serves again.
//
// A request takes records from the pool when it starts and gives them back, cleared, when it
// ends; when the pool has none to spare it gets fresh ones. The pool keeps at most as many as
// requests ever ran at once (and never more than kSlots), each bounded: records that served a
// request longer than kKeptRequestBytes are not taken from the pool and go when the request
// ends, and of a spell only kKeptEpisodes episode records are kept. So a pool holds some hundred
// kilobytes per request that ran at once, a few megabytes per request at most, and frees them
// all when it ends, with its Grouper.
//
// Threads: Take and GiveBack may run on any number of threads at once, without a lock: each
// slot of the pool is taken or filled by one atomic exchange, and a thread looks first in a slot
// of its own (threads are given slots in turn), so that up to kSlots threads that group again and
// again each find the records they gave back, and seldom touch a slot another thread uses.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "plugin/request_document.h"
#include "records/spell_record.h"

namespace veltra {

struct RequestRecords {
  GroupingRequest request;
  SpellRecord spell;
  std::string text;          // the copy of the request's text, read in place
  std::size_t homeSlot = 0;  // the slot of the pool they go back to first (set by Take)
};

class RequestRecordPool {
 public:
  static constexpr std::size_t kKeptRequestBytes = std::size_t{1} << 20;
  static constexpr std::size_t kKeptEpisodes = 100;
  static constexpr std::size_t kSlots = 64;

  RequestRecordPool() = default;
  RequestRecordPool(const RequestRecordPool&) = delete;
  RequestRecordPool& operator=(const RequestRecordPool&) = delete;
  ~RequestRecordPool();

  // Fresh or cleared records (GroupingRequest::Clear, SpellRecord::Clear) for a request of
  // `requestBytes` bytes: kept ones when the request is short enough and the pool has some.
  std::unique_ptr<RequestRecords> Take(std::size_t requestBytes);
  // Clears `records` and keeps them when they served a request of at most kKeptRequestBytes
  // bytes and a slot is free; else frees them.
  void GiveBack(std::unique_ptr<RequestRecords> records, std::size_t requestBytes);

  // How many records the pool holds now (for tests; exact only while no request runs).
  std::size_t KeptCount() const;

 private:
  // One slot to a cache line, so that threads taking from slots of their own do not share one.
  struct alignas(64) Slot {
    std::atomic<RequestRecords*> records{nullptr};
  };

  std::array<Slot, kSlots> slots_;
};

// Records of a pool for one request, given back when it ends; or, without a pool, records of the
// request's own.
class HeldRecords {
 public:
  HeldRecords(RequestRecordPool* pool, std::size_t requestBytes)
      : pool_(pool),
        requestBytes_(requestBytes),
        records_(pool != nullptr ? pool->Take(requestBytes) : std::make_unique<RequestRecords>()) {}
  ~HeldRecords() {
    if (pool_ != nullptr) pool_->GiveBack(std::move(records_), requestBytes_);
  }
  HeldRecords(const HeldRecords&) = delete;
  HeldRecords& operator=(const HeldRecords&) = delete;

  GroupingRequest& request() { return records_->request; }
  SpellRecord& spell() { return records_->spell; }
  // A copy of the request's text to be read in place.
  char* CopyText(const char* request, std::size_t requestBytes) {
    records_->text.assign(request, requestBytes);
    return records_->text.data();
  }

 private:
  RequestRecordPool* pool_;
  std::size_t requestBytes_;
  std::unique_ptr<RequestRecords> records_;
};

}  // namespace veltra
