#include "plugin/processor.h"

#include "refdata/reference_data_key.h"

namespace veltra {

Processor& Processor::Instance() {
  // Created on first use and destroyed when the library is unloaded.
  static Processor processor;
  return processor;
}

std::string Processor::ReferenceDataKey() const {
  if (explicitKey_) return *explicitKey_;
  return ReferenceDataKeyFromEnvironment();
}

bool Processor::Prepare(const char* dataFolder) {
  lastError_.clear();
  const std::string folder = dataFolder ? dataFolder : "";
  const std::string key = ReferenceDataKey();
  if (key.empty()) {
    lastError_ = "the reference data key is empty";
    return false;
  }
  try {
    std::string failure;
    if (!referenceData_.Load(folder, key, &failure)) {
      lastError_ = failure.empty() ? "the reference data could not be loaded" : failure;
      return false;
    }
  } catch (const ReferenceDataError& error) {
    lastError_ = error.what();
    return false;
  }
  RegisterModes();
  return InitialiseModes();
}

void Processor::RegisterModes() {
  for (const std::unique_ptr<IModeProcessor>& mode : methods_) modes_.emplace(mode->Name(), mode.get());
}

bool Processor::InitialiseModes() {
  bool all = true;
  for (auto& [name, mode] : modes_) {
    if (mode->Initialise(referenceData_)) continue;
    all = false;
    if (lastError_.empty()) {
      lastError_ = "method " + name + " could not be initialised";
      if (!mode->InitialiseProblem().empty()) lastError_ += ": " + mode->InitialiseProblem();
    }
  }
  return all;
}

}  // namespace veltra
