#include "plugin/handle_table.h"

namespace veltra {
namespace {

constexpr uint64_t kOpen = 0x56454c5452414f50;    // "VELTRAOP"
constexpr uint64_t kClosed = 0x56454c5452414344;  // "VELTRACD"

}  // namespace

HandleTable& HandleTable::Instance() {
  static HandleTable table;
  return table;
}

HandleTable::~HandleTable() {
  for (Block* block = newest_.load(); block != nullptr;) {
    Block* next = block->next;
    delete block;
    block = next;
  }
}

veltra_grouper* HandleTable::Add(std::shared_ptr<const Grouper> grouper) {
  std::lock_guard lock(mutex_);
  Block* block = newest_.load(std::memory_order_relaxed);
  if (block == nullptr || block->used == kBlockSize) {
    auto fresh = std::make_unique<Block>();
    fresh->next = block;
    block = fresh.release();
  }
  veltra_grouper* handle = &block->records[block->used++];
  handle->grouper = std::move(grouper);
  handle->state.store(kOpen, std::memory_order_release);
  newest_.store(block, std::memory_order_release);
  open_.fetch_add(1, std::memory_order_relaxed);
  return handle;
}

// Compares addresses as numbers, so that a foreign pointer is never dereferenced.
bool HandleTable::Owns(const veltra_grouper* handle) const {
  const auto address = reinterpret_cast<std::uintptr_t>(handle);
  for (const Block* block = newest_.load(std::memory_order_acquire); block != nullptr;
       block = block->next) {
    const auto first = reinterpret_cast<std::uintptr_t>(&block->records[0]);
    const auto end = first + sizeof(block->records);
    if (address >= first && address < end) {
      return (address - first) % sizeof(veltra_grouper) == 0;
    }
  }
  return false;
}

const Grouper* HandleTable::Find(const veltra_grouper* handle) const {
  if (handle == nullptr || !Owns(handle)) return nullptr;
  if (handle->state.load(std::memory_order_acquire) != kOpen) return nullptr;
  return handle->grouper.get();
}

bool HandleTable::Close(veltra_grouper* handle) {
  std::shared_ptr<const Grouper> dropped;
  {
    std::lock_guard lock(mutex_);
    if (Find(handle) == nullptr) return false;
    handle->state.store(kClosed, std::memory_order_release);
    dropped = std::move(handle->grouper);
    open_.fetch_sub(1, std::memory_order_relaxed);
  }
  return true;  // the tables are freed here, outside the lock
}

}  // namespace veltra
