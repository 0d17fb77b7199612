// Two whole reference sets for the tests of several sets in one process: the group-all tables
// with the default key ("current"), and the same tables with the trimpoints of
// tests/fixtures/handle-next put over them, enciphered with a key of their own ("next").
// Each is enciphered once per test program.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "refdata/reference_data_key.h"
#include "support/fixtures.h"

namespace veltra::testing {

inline constexpr const char* kNextKey = "the key of the next set, 2018-19";

inline const std::string& CurrentSet() {
  static const std::string folder = EncipheredFixture("group-all");
  return folder;
}

inline const std::string& NextSet() {
  static const std::string folder = [] {
    namespace fs = std::filesystem;
    const std::string pid = std::to_string(getpid());
    const std::string plain = FreshWorkFolder("next-set-plain-" + pid);
    const std::string fixtures = VELTRA_TEST_FIXTURES;
    const auto replace = fs::copy_options::overwrite_existing | fs::copy_options::recursive;
    fs::copy(fixtures + "/group-all", plain, replace);
    fs::copy(fixtures + "/handle-next", plain, replace);
    const std::string variable(kReferenceDataKeyVariable);
    const char* before = std::getenv(variable.c_str());
    const std::string kept = before ? before : "";
    setenv(variable.c_str(), kNextKey, 1);
    std::string enciphered = EncipherFolder(plain, "next-set-" + pid);
    if (before) {
      setenv(variable.c_str(), kept.c_str(), 1);
    } else {
      unsetenv(variable.c_str());
    }
    return enciphered;
  }();
  return folder;
}

}  // namespace veltra::testing
