// The groupers that veltra_open hands out, as the handles a host holds. A handle points at a
// small record of this table; the table keeps every record for the life of the process, so a
// closed handle is still recognised as closed, and a pointer the table never gave out is refused
// without being read. Records are never reused: a stale handle cannot reach a later grouper.
//
// Threads: Add and Close may run on any thread (they take a lock); Find takes no lock and may
// run on any number of threads at once, also while other handles are added or closed. Closing
// a handle while another thread still uses that same handle is the host's error.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "plugin/grouper.h"
#include "veltra/veltra.h"

// What a veltra_grouper* points at.
struct veltra_grouper {
  std::atomic<uint64_t> state{0};  // HandleTable's magic values: open, closed, or 0 (unused)
  std::shared_ptr<const veltra::Grouper> grouper;
};

namespace veltra {

class HandleTable {
 public:
  HandleTable() = default;
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;
  ~HandleTable();

  // A new handle holding `grouper`.
  veltra_grouper* Add(std::shared_ptr<const Grouper> grouper);
  // The grouper of an open handle; null for a handle that is null, closed or not this table's.
  const Grouper* Find(const veltra_grouper* handle) const;
  // Closes an open handle and drops its grouper; false when Find would not have found it.
  bool Close(veltra_grouper* handle);
  std::size_t OpenCount() const { return open_.load(std::memory_order_relaxed); }

  static HandleTable& Instance();

 private:
  static constexpr std::size_t kBlockSize = 64;
  struct Block {
    veltra_grouper records[kBlockSize];
    std::size_t used = 0;
    Block* next = nullptr;
  };

  bool Owns(const veltra_grouper* handle) const;

  std::atomic<Block*> newest_{nullptr};  // the blocks, newest first
  std::mutex mutex_;
  std::atomic<std::size_t> open_{0};
};

}  // namespace veltra
