// SHA256SUMS as sha256sum writes it, and what it says of a folder.
#include "refdata/folder_checksums.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "refdata/reference_files.h"

namespace veltra {
namespace {

const std::string kZeros(64, '0');
const std::string kOnes(64, '1');

TEST(FolderChecksums, LinesInTheFormsSha256sumWrites) {
  std::vector<ChecksumEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseChecksums(ChecksumLine(kZeros, "Lists.csv.enc") + kOnes +
                                 " *Code.csv.enc\r\n\n" + std::string(64, 'A') +
                                 "  With blank.csv.enc",
                             entries, error))
      << error;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Lists.csv.enc");
  EXPECT_EQ(entries[1].name, "Code.csv.enc");
  EXPECT_EQ(entries[1].hex, kOnes);
  EXPECT_EQ(entries[2].name, "With blank.csv.enc");
  EXPECT_EQ(entries[2].hex, std::string(64, 'a')) << "digests compare in lower case";
}

TEST(FolderChecksums, LinesThatAreNotThatFormAreNamed) {
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"abc  Lists.csv.enc\n", "line 1 is not in the form sha256sum writes"},
      {kZeros + " Lists.csv.enc\n", "line 1 is not in the form"},
      {std::string(63, '0') + "g  Lists.csv.enc\n", "line 1 is not in the form"},
      {"\n" + kZeros + "  ../Lists.csv.enc\n",
       "line 2 names ../Lists.csv.enc, which is not a file"},
      {kZeros + "  a\n" + kOnes + "  a\n", "line 2 names a a second time"},
  };
  for (const auto& test : cases) {
    std::vector<ChecksumEntry> entries;
    std::string error;
    EXPECT_FALSE(ParseChecksums(test.text, entries, error)) << test.text;
    EXPECT_NE(error.find(test.says), std::string::npos) << error;
  }
}

TEST(FolderChecksums, ProblemsNameEachFile) {
  std::vector<ChecksumEntry> listed;
  for (std::string_view file : kReferenceFiles) {
    if (file != kCodeFile) listed.push_back({std::string(file), kZeros});
  }
  listed.push_back({"Extra.txt", kZeros});
  const std::map<std::string, std::string> digests = {{std::string(kListsFile), kOnes}};
  const std::vector<std::string> problems =
      ChecksumProblems(listed, [&](const std::string& name, std::string& hex, std::string& why) {
        if (name == "Extra.txt") {
          why = "No such file or directory";
          return false;
        }
        auto found = digests.find(name);
        hex = found == digests.end() ? kZeros : found->second;
        return true;
      });
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "Code.csv.enc is not listed in SHA256SUMS",
                          "Extra.txt is listed in SHA256SUMS but cannot be read: No such file or "
                          "directory",
                          "Lists.csv.enc differs from its SHA-256 in SHA256SUMS: it has changed "
                          "since the folder was written"}));
}

}  // namespace
}  // namespace veltra
