#include "plugin/request_records.h"

namespace veltra {
namespace {

// The slot the calling thread looks in first: threads are given slots in turn, so that up to
// kSlots threads each have one of their own. (A number with nothing to destroy at the thread's
// end.)
std::size_t HomeSlot() {
  static std::atomic<std::size_t> nextHome{0};
  thread_local const std::size_t home =
      nextHome.fetch_add(1, std::memory_order_relaxed) % RequestRecordPool::kSlots;
  return home;
}

}  // namespace

RequestRecordPool::~RequestRecordPool() {
  for (Slot& slot : slots_) delete slot.records.load(std::memory_order_acquire);
}

std::unique_ptr<RequestRecords> RequestRecordPool::Take(std::size_t requestBytes) {
  if (requestBytes > kKeptRequestBytes) return std::make_unique<RequestRecords>();
  const std::size_t home = HomeSlot();
  std::unique_ptr<RequestRecords> records;
  for (std::size_t step = 0; step < kSlots && records == nullptr; ++step) {
    std::atomic<RequestRecords*>& slot = slots_[(home + step) % kSlots].records;
    if (slot.load(std::memory_order_relaxed) != nullptr)
      records.reset(slot.exchange(nullptr, std::memory_order_acquire));
  }
  if (records == nullptr) records = std::make_unique<RequestRecords>();
  records->homeSlot = home;
  return records;
}

void RequestRecordPool::GiveBack(std::unique_ptr<RequestRecords> records,
                                 std::size_t requestBytes) {
  if (records == nullptr || requestBytes > kKeptRequestBytes) return;
  records->request.Clear();
  records->spell.Clear(kKeptEpisodes);
  records->text.clear();
  const std::size_t home = records->homeSlot;
  for (std::size_t step = 0; step < kSlots; ++step) {
    std::atomic<RequestRecords*>& slot = slots_[(home + step) % kSlots].records;
    RequestRecords* empty = nullptr;
    if (slot.load(std::memory_order_relaxed) == nullptr &&
        slot.compare_exchange_strong(empty, records.get(), std::memory_order_release,
                                     std::memory_order_relaxed)) {
      records.release();
      return;
    }
  }
}

std::size_t RequestRecordPool::KeptCount() const {
  std::size_t count = 0;
  for (const Slot& slot : slots_) count += slot.records.load(std::memory_order_acquire) != nullptr;
  return count;
}

}  // namespace veltra
