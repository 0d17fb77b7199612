// Hashing and equality of table keys: exact byte comparison at every length around the word
// sizes, equal hashes for equal texts however they are held, and codes of the usual shapes kept
// apart by the hash.
#include "util/string_hash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace veltra {
namespace {

TEST(StringHash, EqualityIsExactAtEveryLength) {
  const std::string base = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t size = 0; size <= 24; ++size) {
    const std::string text = base.substr(0, size);
    const std::string copy = text;
    EXPECT_TRUE(StringEqual{}(text, copy)) << size;
    EXPECT_EQ(StringHash{}(text), StringHash{}(std::string_view(copy))) << size;
    EXPECT_FALSE(StringEqual{}(text, base.substr(0, size + 1))) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string changed = text;
      changed[at] = '\0';
      EXPECT_FALSE(StringEqual{}(text, changed)) << size << " at " << at;
    }
  }
}

TEST(StringHash, CodesOfTheUsualShapesHashApart) {
  std::set<std::string> codes;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    for (int number = 0; number < 1000; ++number) {
      const std::string digits = std::to_string(number);
      std::string plain(1, letter);
      plain.append(digits);  // A0 .. Z999
      std::string padded(1, letter);
      padded.append(3 - digits.size(), '0').append(digits).append("X");
      std::string joined("PBC");
      joined.append(1, letter).append(digits).append("A+").append(digits);  // up to 11 bytes
      codes.insert(plain);
      codes.insert(padded);
      codes.insert(joined);
    }
  }
  std::set<std::size_t> hashes;
  for (const std::string& code : codes) hashes.insert(StringHash{}(code));
  EXPECT_EQ(hashes.size(), codes.size());
}

}  // namespace
}  // namespace veltra
