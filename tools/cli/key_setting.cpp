#include "cli/key_setting.h"

#include <stdlib.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cstring>

#include "refdata/reference_data_key.h"

namespace veltra::tool {
namespace {

// The variable's text; the variable is removed from the environment and its whole "NAME=text"
// wiped where the system keeps it (which /proc/PID/environ shows). None when unset.
std::optional<SecretBytes> TakeVariable(std::string_view name) {
  const std::string variable(name);
  char* value = getenv(variable.c_str());
  if (value == nullptr) return std::nullopt;
  SecretBytes text{std::string_view(value)};
  char* entry = value - variable.size() - 1;  // getenv points into "NAME=text"
  const std::size_t length = variable.size() + 1 + std::strlen(value);
  unsetenv(variable.c_str());
  WipeBytes(entry, length);
  return text;
}

}  // namespace

void KeepOutOfCoreDumps() {
#if defined(__linux__)
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void KeySetting::TakeFromEnvironment() {
  if (std::optional<SecretBytes> file = TakeVariable(kReferenceDataKeyFileVariable)) {
    fileFromEnvironment_ = std::string(file->view());
  }
  textFromEnvironment_ = TakeVariable(kReferenceDataKeyVariable);
  if (textFromEnvironment_) KeepOutOfCoreDumps();
}

bool KeySetting::Resolve(const std::string& keyFileOption, std::string& error) {
  if (resolved_) {
    error = error_;
    return good_;
  }
  resolved_ = true;
  good_ = true;
  if (!keyFileOption.empty() || fileFromEnvironment_) {
    if (keyFileOption.empty() && textFromEnvironment_) {
      good_ = false;
      error_ = "both " + std::string(kReferenceDataKeyVariable) + " and " +
               std::string(kReferenceDataKeyFileVariable) + " are set: set only one";
    } else {
      KeepOutOfCoreDumps();
      good_ =
          ReadKeyFile(keyFileOption.empty() ? *fileFromEnvironment_ : keyFileOption, key_, error_);
    }
    isDefault_ = false;
  } else if (textFromEnvironment_) {
    key_ = *textFromEnvironment_;
    isDefault_ = false;
  } else {
    key_.Assign(kDefaultReferenceDataKey);
  }
  textFromEnvironment_.reset();
  error = error_;
  return good_;
}

}  // namespace veltra::tool
