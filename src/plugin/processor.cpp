#include "plugin/processor.h"

#include <utility>

#include "refdata/reference_data_key.h"

namespace veltra {
namespace {

constexpr uint64_t kMinimumReplyCapacity = 256;

// The first method that failed to initialise, in the words CS_LastError has always used.
std::string MethodFailure(const OpenReport& report) {
  if (report.methods.empty()) return {};
  const OpenReport::MethodProblem& first = report.methods.front();
  std::string text = "method " + first.method + " could not be initialised";
  if (!first.problem.empty()) text += ": " + first.problem;
  return text;
}

}  // namespace

Processor::Processor() { PutInForce(std::make_shared<const Grouper>()); }

Processor& Processor::Instance() {
  // Created on first use and destroyed when the library is unloaded.
  static Processor processor;
  return processor;
}

void Processor::PutInForce(std::shared_ptr<const Grouper> grouper) {
  static std::atomic<uint64_t> lastGeneration{0};
  std::shared_ptr<const Grouper> replaced;
  std::lock_guard lock(currentMutex_);
  replaced = std::exchange(current_, std::move(grouper));
  generation_.store(lastGeneration.fetch_add(1) + 1, std::memory_order_release);
}

std::shared_ptr<const Grouper> Processor::current() const {
  std::lock_guard lock(currentMutex_);
  return current_;
}

// Each thread keeps a reference to the set it last grouped with and its generation, and takes
// the lock only when the generation in force differs. A call therefore finishes on the set it
// started with; a thread's reference to a replaced set is dropped at its next call (or its end).
const Grouper& Processor::InForce() const {
  struct Held {
    uint64_t generation = 0;
    std::shared_ptr<const Grouper> grouper;
  };
  thread_local Held held;
  if (held.generation != generation_.load(std::memory_order_acquire)) {
    std::lock_guard lock(currentMutex_);
    held.grouper = current_;
    held.generation = generation_.load(std::memory_order_relaxed);
  }
  return *held.grouper;
}

int32_t Processor::Process(uint32_t /*reserved*/, const char* request, char* reply,
                           uint64_t replyCapacity) {
  if (reply == nullptr || replyCapacity < kMinimumReplyCapacity) return 0;
  ReplyBuffer out(reply, replyCapacity);
  InForce().Process(request, out);
  return static_cast<int32_t>(out.length());
}

int32_t Processor::GetSchema(char* buffer, uint64_t capacity) {
  ReplyBuffer out(buffer, capacity);
  InForce().Schema(out);
  return static_cast<int32_t>(out.length());
}

std::string Processor::ReferenceDataKey() const {
  if (explicitKey_) return *explicitKey_;
  return ReferenceDataKeyFromEnvironment();
}

void Processor::SetReferenceDataKey(std::string_view key) {
  std::lock_guard lock(prepareMutex_);
  explicitKey_ = std::string(key);
}

bool Processor::Prepare(const char* dataFolder) {
  std::lock_guard lock(prepareMutex_);
  const std::string key = ReferenceDataKey();
  OpenReport report;
  std::shared_ptr<const Grouper> fresh = Grouper::Open(dataFolder ? dataFolder : "", key, report);
  if (fresh == nullptr) {
    SetLastError(report.loadFailure);
    return false;
  }
  PutInForce(std::move(fresh));
  SetLastError(MethodFailure(report));
  return report.ready();
}

std::string Processor::LastError() const {
  std::lock_guard lock(lastErrorMutex_);
  return lastError_;
}

void Processor::SetLastError(std::string text) {
  std::lock_guard lock(lastErrorMutex_);
  lastError_ = std::move(text);
}

}  // namespace veltra
