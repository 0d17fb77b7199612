// The reference data key of one run of the veltra command. TakeFromEnvironment, the first thing
// main does, takes VELTRA_REFERENCE_DATA_KEY_FILE and VELTRA_REFERENCE_DATA_KEY out of the
// environment: the key's bytes are wiped where the system keeps the environment and both
// variables are removed, so neither /proc/PID/environ nor a program the command starts shows the
// key. Resolve settles the key: the file of --key-file, else the file the variable names, else
// the variable's text, else the shipped default. A key file is refused when its group or others
// may read or write it. Whenever a key other than the default is in use, the process is made
// non-dumpable (no core dump, and no other process of the user may trace it or read its
// memory), and the key lives in secret memory, out of core dumps in any case.
#pragma once

#include <optional>
#include <string>

#include "refdata/secret_memory.h"

namespace veltra::tool {

class KeySetting {
 public:
  void TakeFromEnvironment();
  // Settles the key once (later calls answer as the first did); false with `error` naming the
  // key file or the variables.
  bool Resolve(const std::string& keyFileOption, std::string& error);
  // After a successful Resolve.
  const SecretBytes& key() const { return key_; }
  // The shipped default, which no variable or option replaced.
  bool isDefault() const { return isDefault_; }

 private:
  std::optional<std::string> fileFromEnvironment_;
  std::optional<SecretBytes> textFromEnvironment_;
  bool resolved_ = false;
  bool good_ = false;
  std::string error_;
  SecretBytes key_;
  bool isDefault_ = true;
};

// Makes the process non-dumpable (Linux; elsewhere nothing).
void KeepOutOfCoreDumps();

}  // namespace veltra::tool
