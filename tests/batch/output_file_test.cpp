// The output files of the commands: written whole or not at all, beside their final name under a
// name that says what they are, and the checks made before anything is opened for writing.
#include "batch/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "batch/file_checks.h"
#include "support/fixtures.h"

namespace veltra::tool {
namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = veltra::testing::FreshWorkFolder("output-file");
    std::ofstream(folder_ + "out.csv") << "earlier";
  }
  std::string folder_;
};

TEST_F(OutputFileTest, TheNamedFileChangesOnlyAtCommit) {
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(folder_ + "out.csv", error)) << error;
  ASSERT_TRUE(file.Write("new text"));
  const std::vector<std::string> during = Names(folder_);
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0].rfind(".out.csv.veltra-partial-", 0), 0u) << during[0];
  EXPECT_EQ(Contents(folder_ + "out.csv"), "earlier");
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(Contents(folder_ + "out.csv"), "new text");
}

TEST_F(OutputFileTest, ADiscardedOrDestroyedFileLeavesNothing) {
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(folder_ + "out.csv", error));
    file.Write("half a row,");
  }
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(Contents(folder_ + "out.csv"), "earlier");
}

TEST_F(OutputFileTest, FilesCommittedTogetherAndThroughALink) {
  fs::create_directory(folder_ + "target");
  std::ofstream(folder_ + "target/real.csv") << "earlier";
  fs::create_symlink("target/real.csv", folder_ + "link.csv");
  chmod((folder_ + "target/real.csv").c_str(), 0640);
  OutputFile first;
  OutputFile second;
  std::string error;
  ASSERT_TRUE(first.Open(folder_ + "out.csv", error));
  ASSERT_TRUE(second.Open(folder_ + "link.csv", error));
  first.Write("one");
  second.Write("two");
  std::vector<OutputFile*> both{&first, &second};
  ASSERT_TRUE(CommitTogether(both, error)) << error;
  EXPECT_EQ(Contents(folder_ + "out.csv"), "one");
  EXPECT_TRUE(fs::is_symlink(folder_ + "link.csv")) << "the link stays a link";
  EXPECT_EQ(Contents(folder_ + "target/real.csv"), "two");
  EXPECT_EQ(fs::status(folder_ + "target/real.csv").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
      << "the replaced file's permissions are kept";
}

TEST_F(OutputFileTest, DevicesAreWrittenDirectlyAndFoldersRefused) {
  OutputFile null;
  std::string error;
  ASSERT_TRUE(null.Open("/dev/null", error)) << error;
  EXPECT_TRUE(null.direct());
  null.Write("gone");
  EXPECT_TRUE(null.Commit(error)) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  OutputFile folder;
  EXPECT_FALSE(folder.Open(folder_, error));
  EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
}

TEST_F(OutputFileTest, AFailedWriteIsKeptAndNamed) {
  OutputFile full;
  std::string error;
  ASSERT_TRUE(full.Open("/dev/full", error)) << error;
  std::string block(1 << 16, 'x');
  for (int i = 0; i < 4 && full.Write(block); ++i) {
  }
  EXPECT_FALSE(full.Commit(error));
  EXPECT_EQ(error, "writing /dev/full failed: No space left on device");
}

TEST_F(OutputFileTest, OutputsThatAreInputsOrEachOtherAreRefused) {
  std::ofstream(folder_ + "in.csv") << "input";
  fs::create_hard_link(folder_ + "in.csv", folder_ + "hard.csv");
  const std::vector<NamedFile> inputs{{folder_ + "in.csv", "the input"}};
  const struct {
    std::vector<NamedFile> outputs;
    const char* says;
  } cases[] = {
      {{{folder_ + "./in.csv", "the output"}}, "is the input"},
      {{{folder_ + "hard.csv", "the output"}}, "is the input"},
      {{{folder_ + "new.csv", "the output"}, {folder_ + "sub/../new.csv", "the errors"}},
       "the errors "},
      {{{"-", "the output"}, {"-", "the errors"}}, "would be mixed in one file"},
  };
  for (const auto& test : cases) {
    std::string error;
    fs::create_directory(folder_ + "sub");
    EXPECT_FALSE(CheckDistinctFiles(inputs, test.outputs, error)) << test.outputs.back().path;
    EXPECT_NE(error.find(test.says), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(CheckDistinctFiles(inputs,
                                 {{folder_ + "out.csv", "the output"},
                                  {"/dev/null", "the errors"},
                                  {"/dev/null", "the other"}},
                                 error))
      << error;
}

}  // namespace
}  // namespace veltra::tool
