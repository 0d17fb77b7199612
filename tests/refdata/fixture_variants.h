// Test helper: variants of a plain-CSV reference fixture, with some tables rewritten or extended,
// enciphered with our tool into a fresh folder of the test work area.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace veltra::testing {

// A new text for one plain table of the fixture, or (`append`) rows added at its end.
struct Edit {
  std::string table;
  std::string text;
  bool append = false;
};

inline std::string PlainFixtureFolder(const std::string& fixture) {
  return std::string(VELTRA_TEST_FIXTURES) + "/" + fixture;
}

// A copy of tests/fixtures/<fixture>/ with `edits` made, enciphered; the folder ends in "/".
inline std::string Variant(const std::string& fixture, const std::string& name,
                           const std::vector<Edit>& edits) {
  namespace fs = std::filesystem;
  const std::string plain = FreshWorkFolder("variant-plain-" + name);
  fs::copy(PlainFixtureFolder(fixture), plain,
           fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  for (const Edit& edit : edits) {
    std::ofstream out(plain + edit.table, edit.append ? std::ios::app : std::ios::trunc);
    out << edit.text;
  }
  return EncipherFolder(plain, "variant-" + name);
}

}  // namespace veltra::testing
