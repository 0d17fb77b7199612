// The processor behind the exports: the one default reference set of the process, reached by
// CS_Process, CS_GetSchema and CS_Prepare (and by the IProcessor that GetPlugin hands out). It
// holds the Grouper in force; Prepare opens a new Grouper aside and puts it in force only when
// Prepare succeeds, so that a failed Prepare leaves the set in force answering as before. Until a
// Prepare has succeeded, a set whose tables loaded but some of whose methods failed to initialise
// is put in force too (its other methods group), as the first Prepare of a process always did.
// Before any such Prepare the set in force is an empty Grouper: no method is registered.
//
// Requests longer than 256 MiB, and replies longer than the 32-bit result can tell, get the
// malformed-request reply "{}"; LastError then says why, on the thread that asked.
//
// Threads: every member may be called from any thread at any time. Prepare calls (and key
// changes) are taken one at a time; a Process or GetSchema that overlaps a Prepare finishes on
// the set it started with, and calls that start after Prepare returned use the new set.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/grouper.h"
#include "refdata/secret_memory.h"
#include "veltra/plugin.h"

namespace veltra {

class Processor final : public IProcessor {
 public:
  Processor();
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  int32_t Process(uint32_t reserved, const char* request, char* reply,
                  uint64_t replyCapacity) override;
  // A null buffer or a capacity of 0 writes nothing and returns the schema's length.
  int32_t GetSchema(char* buffer, uint64_t capacity) override;
  bool Prepare(const char* dataFolder) override;

  // Why the calling thread's last Process was refused, when it was; else why the last Prepare
  // failed, in one line; empty after a success and before any Prepare.
  std::string LastError() const;
  void SetReferenceDataKey(std::string_view key);

  // The set in force. The references below stay valid until a later Prepare replaces it.
  std::shared_ptr<const Grouper> current() const;
  const ModeRegistry& modes() const { return current()->modes(); }
  const ReferenceData& referenceData() const { return current()->referenceData(); }

  // The processor behind the exports, created on first use.
  static Processor& Instance();

 private:
  const Grouper& InForce() const;
  void PutInForce(std::shared_ptr<const Grouper> grouper);
  bool ReferenceDataKey(SecretBytes& key, std::string& error) const;
  void SetLastError(std::string text);

  // The set in force and its generation, a number no other set of any processor ever had:
  // a thread that grouped with this generation before uses its own reference to the set without
  // taking the lock.
  mutable std::mutex currentMutex_;
  std::shared_ptr<const Grouper> current_;
  std::atomic<uint64_t> generation_{0};
  std::mutex prepareMutex_;  // one Prepare or key change at a time
  std::optional<SecretBytes> explicitKey_;
  mutable std::mutex lastErrorMutex_;
  std::string lastError_;
};

}  // namespace veltra
