#include "plugin/processor.h"

#include <cstring>
#include <limits>
#include <utility>

#include "plugin/open_checks.h"
#include "refdata/reference_data_key.h"

namespace veltra {
namespace {

constexpr uint64_t kMinimumReplyCapacity = 256;

// Why this thread's last Process was refused; empty when it was not.
thread_local std::string refusal;

std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Writes "{}" over what `reply` holds and returns its length, for a refused request.
int32_t Refuse(char* reply, uint64_t capacity, std::string why) {
  ReplyBuffer out(reply, capacity);
  Grouper::WriteMalformedReply(out);
  refusal = std::move(why);
  return static_cast<int32_t>(out.length());
}

// The first method that failed to initialise, in the words CS_LastError has always used.
std::string MethodFailure(const OpenReport& report) {
  if (report.methods.empty()) return {};
  const OpenReport::MethodProblem& first = report.methods.front();
  std::string text = "method " + first.method + " could not be initialised";
  if (!first.problem.empty()) text += ": " + first.problem;
  return text + report.WarningsNote();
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
  if (!refusal.empty()) refusal.clear();
  const Grouper& grouper = InForce();
  const uint64_t limit = grouper.maxRequestBytes();
  if (request != nullptr && strnlen(request, limit + 1) > limit) {
    return Refuse(reply, replyCapacity,
                  "the request is longer than " + MiB(limit) + ", the most CS_Process groups");
  }
  ReplyBuffer out(reply, replyCapacity);
  grouper.Process(request, out);
  constexpr uint64_t kLargest = std::numeric_limits<int32_t>::max();
  if (out.length() > kLargest) {
    return Refuse(reply, replyCapacity,
                  "the reply is " + std::to_string(out.SizeNeeded() - 1) +
                      " bytes long, more than the result of CS_Process can tell (" +
                      std::to_string(kLargest) + "): ask for fewer items");
  }
  return static_cast<int32_t>(out.length());
}

int32_t Processor::GetSchema(char* buffer, uint64_t capacity) {
  ReplyBuffer out(buffer, capacity);
  InForce().Schema(out);
  return static_cast<int32_t>(out.length());
}

bool Processor::ReferenceDataKey(SecretBytes& key, std::string& error) const {
  if (explicitKey_) {
    key = *explicitKey_;
    return true;
  }
  return ReferenceDataKeyFromEnvironment(key, error);
}

void Processor::SetReferenceDataKey(std::string_view key) {
  std::lock_guard lock(prepareMutex_);
  explicitKey_.emplace(key);
}

// The new set goes in force when it is whole, or, as long as no whole set was ever put in force,
// when its tables loaded.
bool Processor::Prepare(const char* dataFolder) {
  std::lock_guard lock(prepareMutex_);
  const std::shared_ptr<const Grouper> before = current();
  const std::string kept =
      before->modes().empty() ? "" : "; the reference data prepared before stays in force";
  if (dataFolder == nullptr) {
    SetLastError("no reference folder was given (the folder text is a null pointer)" + kept);
    return false;
  }
  SecretBytes key;
  std::string keyError;
  if (!ReferenceDataKey(key, keyError)) {
    SetLastError(keyError + kept);
    return false;
  }
  // A folder text that ends with its separator names a folder: say so when there is none.
  const std::string folder = dataFolder;
  if (!folder.empty() && FolderWithSeparator(folder) == folder) {
    if (OpenProblem problem = CheckFolder(folder)) {
      SetLastError(problem.message + kept);
      return false;
    }
  }
  OpenReport report;
  std::shared_ptr<const Grouper> fresh = Grouper::Open(folder, key.view(), report);
  if (fresh == nullptr) {
    SetLastError(report.loadFailureDetail + kept);
    return false;
  }
  if (!report.ready() && before->ready()) {
    SetLastError(MethodFailure(report) + kept);
    return false;
  }
  PutInForce(std::move(fresh));
  SetLastError(MethodFailure(report));
  return report.ready();
}

std::string Processor::LastError() const {
  if (!refusal.empty()) return refusal;
  std::lock_guard lock(lastErrorMutex_);
  return lastError_;
}

void Processor::SetLastError(std::string text) {
  std::lock_guard lock(lastErrorMutex_);
  lastError_ = std::move(text);
}

}  // namespace veltra
