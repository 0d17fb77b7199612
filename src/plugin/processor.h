// The single processor behind the exports: it owns the reference data, the registry of grouping
// methods and the methods themselves (one of each that CreateMethods makes). Prepare loads the
// reference files and initialises the methods; Process groups one request document; GetSchema
// describes the methods.
//
// Threads: Prepare and SetReferenceDataKey must not overlap any other call. Once Prepare has
// returned, Process and GetSchema only read the processor and may run on many threads at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "modes/method_registry.h"
#include "modes/mode_processor.h"
#include "refdata/reference_data.h"
#include "veltra/plugin.h"

namespace veltra {

// The methods in registration order as names map to them: ordered by byte-wise name.
using ModeRegistry = std::map<std::string, IModeProcessor*, std::less<>>;

class Processor final : public IProcessor {
 public:
  Processor() : methods_(CreateMethods()) {}
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  int32_t Process(uint32_t reserved, const char* request, char* reply,
                  uint64_t replyCapacity) override;
  int32_t GetSchema(char* buffer, uint64_t capacity) override;
  bool Prepare(const char* dataFolder) override;

  // Why the last Prepare failed; empty after a success.
  const std::string& lastError() const { return lastError_; }
  void SetReferenceDataKey(std::string_view key) { explicitKey_ = std::string(key); }

  const ModeRegistry& modes() const { return modes_; }
  const ReferenceData& referenceData() const { return referenceData_; }

  // The processor behind the exports, created on first use.
  static Processor& Instance();

 private:
  std::string ReferenceDataKey() const;
  void RegisterModes();
  bool InitialiseModes();

  ReferenceData referenceData_;
  ModeRegistry modes_;
  MethodSet methods_;

  std::optional<std::string> explicitKey_;
  std::string lastError_;
};

}  // namespace veltra
