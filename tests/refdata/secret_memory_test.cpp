// Secret memory and the key setting: the pages that hold a key are left out of core dumps, the
// bytes are wiped when given back, and a key file is refused unless only its owner may use it.
#include "refdata/secret_memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "refdata/blowfish_cipher.h"
#include "refdata/reference_data_key.h"
#include "support/fixtures.h"

namespace veltra {
namespace {

// The VmFlags of the mapping of this process that holds `address`.
std::string MappingFlags(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t start = 0;
    uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

TEST(SecretMemory, KeyPagesAreLeftOutOfCoreDumps) {
  SecretBytes key(std::string_view("a key of 21 bytes....."));
  EXPECT_EQ(key.view(), "a key of 21 bytes.....");
  EXPECT_NE(MappingFlags(key.data()).find(" dd"), std::string::npos) << MappingFlags(key.data());
  const std::string flags = MappingFlags(std::getenv("PATH"));
  EXPECT_EQ(flags.find(" dd"), std::string::npos) << "ordinary memory is dumped: " << flags;
}

TEST(SecretMemory, BytesAreReplacedCopiedAndMoved) {
  SecretBytes key(std::string_view("first"));
  key.Assign(std::string(5000, 'k'));  // more than a page
  EXPECT_EQ(key.view(), std::string(5000, 'k'));
  SecretBytes copy = key;
  SecretBytes moved = std::move(key);
  EXPECT_EQ(copy.view(), moved.view());
  EXPECT_TRUE(key.empty());  // NOLINT(bugprone-use-after-move): a moved-from key is empty
  moved.Clear();
  EXPECT_TRUE(moved.empty());
  Secret<uint64_t> number;
  EXPECT_EQ(*number, 0u);
  *number = 42;
  Secret<uint64_t> other = number;
  EXPECT_EQ(*other, 42u);
}

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testing::FreshWorkFolder("key-file"); }

  std::string Write(const std::string& name, const std::string& bytes, mode_t mode) {
    const std::string path = folder_ + name;
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
    return path;
  }

  std::string folder_;
};

TEST_F(KeyFileTest, TheKeyIsTheFileWithoutOneLineEnd) {
  const struct {
    std::string bytes;
    std::string key;
  } cases[] = {
      {"plain", "plain"},   {"with line feed\n", "with line feed"},           {"crlf\r\n", "crlf"},
      {"two\n\n", "two\n"}, {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& test : cases) {
    SecretBytes key;
    std::string error;
    ASSERT_TRUE(ReadKeyFile(Write("key", test.bytes, 0600), key, error)) << error;
    EXPECT_EQ(key.view(), test.key);
  }
}

TEST_F(KeyFileTest, FilesThatCannotHoldAKeyAreRefusedByName) {
  const struct {
    const char* name;
    std::string bytes;
    mode_t mode;
    const char* says;
  } cases[] = {
      {"group-readable", "k", 0640, "may be read or written by its group or others (mode 0640)"},
      {"world-readable", "k", 0604, "(mode 0604): make it its owner's only (chmod 600 "},
      {"group-writable", "k", 0620, "may be read or written by its group or others"},
      {"empty", "", 0600, "holds no key"},
      {"line-end-only", "\n", 0600, "holds no key"},
      {"too-long", std::string(kMaxKeyFileBytes + 1, 'k'), 0600, "more than a key"},
  };
  for (const auto& test : cases) {
    const std::string path = Write(test.name, test.bytes, test.mode);
    SecretBytes key;
    std::string error;
    EXPECT_FALSE(ReadKeyFile(path, key, error)) << test.name;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(test.says), std::string::npos) << error;
    EXPECT_TRUE(key.empty());
  }
  SecretBytes key;
  std::string error;
  EXPECT_FALSE(ReadKeyFile(folder_ + "missing", key, error));
  EXPECT_NE(error.find("cannot be opened: No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(ReadKeyFile(folder_, key, error));
  EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
}

TEST_F(KeyFileTest, TheEnvironmentNamesTheKeyFile) {
  const std::string path = Write("key", "from the file\n", 0600);
  setenv(std::string(kReferenceDataKeyFileVariable).c_str(), path.c_str(), 1);
  SecretBytes key;
  std::string error;
  EXPECT_TRUE(ReferenceDataKeyFromEnvironment(key, error)) << error;
  EXPECT_EQ(key.view(), "from the file");
  setenv(std::string(kReferenceDataKeyVariable).c_str(), "text", 1);
  EXPECT_FALSE(ReferenceDataKeyFromEnvironment(key, error));
  EXPECT_NE(error.find("are set: set only one"), std::string::npos) << error;
  unsetenv(std::string(kReferenceDataKeyVariable).c_str());
  unsetenv(std::string(kReferenceDataKeyFileVariable).c_str());
}

}  // namespace
}  // namespace veltra
