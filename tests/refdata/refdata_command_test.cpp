// The veltra refdata and check commands, run as a reference-data author runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "refdata/reference_data.h"
#include "refdata/reference_data_key.h"
#include "support/fixtures.h"

namespace veltra {
namespace {
namespace fs = std::filesystem;

using testing::FreshWorkFolder;
using testing::RunCommand;

const char* const kTables[] = {"ValidationLists", "Lists", "RuleDefs", "TriggerAndRulesToHrg",
                               "Combination",     "Code",  "Trimpoint"};
constexpr const char* kAuthorKey = "author's own key";

std::string Tool() { return std::string("'") + testing::ToolPath() + "'"; }

std::string Fixture(const std::string& name) {
  return std::string(VELTRA_TEST_FIXTURES) + "/" + name + "/";
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool with `arguments` (and `environment` before it); returns the exit code and puts
// standard output and error together into `output`.
int RunTool(const std::string& arguments, std::string& output,
            const std::string& environment = "") {
  return RunCommand(
      "env -u VELTRA_REFERENCE_DATA_KEY " + environment + " " + Tool() + " " + arguments + " 2>&1",
      &output);
}

TEST(RefdataCommand, EncryptThenDecryptGivesTheTablesBack) {
  const std::string enciphered = FreshWorkFolder("command-enc") + "sub/folder/";
  const std::string deciphered = FreshWorkFolder("command-dec");
  std::string output;
  ASSERT_EQ(RunTool("refdata encrypt " + Fixture("refdata-tables") + " " + enciphered, output), 0)
      << output;
  ASSERT_EQ(RunTool("refdata decrypt " + enciphered + " " + deciphered + " --force", output), 0)
      << output;
  for (const char* table : kTables) {
    const std::string plain = Contents(Fixture("refdata-tables") + table + ".csv");
    const std::string cipher = Contents(enciphered + table + ".csv.enc");
    EXPECT_EQ(cipher.size(), (plain.size() + 7) / 8 * 8) << table << ": padded to whole blocks";
    EXPECT_NE(cipher.substr(0, 8), plain.substr(0, 8)) << table;
    EXPECT_EQ(Contents(deciphered + table + ".csv"), plain) << table;
  }
}

TEST(RefdataCommand, FilesAreNotOverwrittenWithoutForce) {
  const std::string target = FreshWorkFolder("command-force");
  std::string output;
  ASSERT_EQ(RunTool("refdata encrypt " + Fixture("refdata-tables") + " " + target, output), 0);
  testing::RunCommand("printf 'old' > '" + target + "Code.csv.enc'");
  EXPECT_EQ(RunTool("refdata encrypt " + Fixture("refdata-tables") + " " + target, output), 1);
  EXPECT_NE(output.find(target + "Code.csv.enc already exists; use --force to overwrite it"),
            std::string::npos)
      << output;
  EXPECT_EQ(Contents(target + "Code.csv.enc"), "old") << "nothing is written";
  EXPECT_EQ(RunTool("refdata encrypt --force " + Fixture("refdata-tables") + " " + target, output),
            0);
  EXPECT_NE(Contents(target + "Code.csv.enc"), "old");
}

TEST(RefdataCommand, MissingFoldersAndFilesAreNamed) {
  const std::string work = FreshWorkFolder("command-missing");
  std::string output;
  EXPECT_EQ(RunTool("refdata encrypt " + work + "nothing/ " + work + "out/", output), 1);
  EXPECT_NE(output.find("the source folder " + work + "nothing/ does not exist"), std::string::npos)
      << output;

  const std::string partial = work + "partial/";
  fs::copy(Fixture("refdata-tables"), partial);
  fs::remove(partial + "Trimpoint.csv");
  EXPECT_EQ(RunTool("refdata encrypt " + partial + " " + work + "out/", output), 1);
  EXPECT_NE(output.find(partial + "Trimpoint.csv is missing"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(work + "out")) << "nothing is written";

  EXPECT_EQ(RunTool("refdata decrypt " + partial + " " + work + "out/", output), 1);
  EXPECT_NE(output.find(partial + "ValidationLists.csv.enc is missing"), std::string::npos)
      << output;

  testing::RunCommand("touch '" + work + "file'");
  EXPECT_EQ(RunTool("refdata encrypt " + Fixture("refdata-tables") + " " + work + "file", output),
            1);
  EXPECT_NE(output.find("exists and is not a folder"), std::string::npos) << output;
  EXPECT_EQ(RunTool("refdata encrypt " + Fixture("refdata-tables"), output), 2) << "a usage error";
}

TEST(RefdataCommand, TheEnvironmentKeyIsUsedAndNeverShown) {
  const std::string work = FreshWorkFolder("command-key");
  const std::string environment = std::string("VELTRA_REFERENCE_DATA_KEY=\"") + kAuthorKey + "\"";
  std::string output;
  ASSERT_EQ(RunTool("refdata encrypt " + Fixture("refdata-tables") + " " + work + "enc/", output,
                    environment),
            0);
  EXPECT_EQ(output.find(kAuthorKey), std::string::npos);
  ASSERT_EQ(RunTool("refdata decrypt " + work + "enc/ " + work + "right/", output, environment), 0);
  const std::string plain = Contents(Fixture("refdata-tables") + "Lists.csv");
  EXPECT_EQ(Contents(work + "right/Lists.csv"), plain);
  // The default key deciphers nothing: refused, and nothing written.
  EXPECT_EQ(RunTool("refdata decrypt " + work + "enc/ " + work + "default/", output), 2);
  EXPECT_NE(output.find("ValidationLists.csv.enc does not decipher to CSV text with this key"),
            std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists(work + "default")) << "nothing is written";

  ReferenceData data;
  EXPECT_TRUE(data.Load(work + "enc/", kAuthorKey));
  EXPECT_NE(data.FindList("ICD"), nullptr);

  EXPECT_EQ(RunTool("refdata encrypt --force " + Fixture("refdata-tables") + " " + work + "enc/",
                    output, "VELTRA_REFERENCE_DATA_KEY="),
            1);
  EXPECT_NE(output.find("the reference data key is empty"), std::string::npos) << output;
}

TEST(RefdataCommand, HelpSaysWhatHappensToThePadding) {
  std::string output;
  ASSERT_EQ(RunTool("refdata decrypt --help", output), 0);
  EXPECT_NE(output.find("the zero bytes that pad the last block are removed"), std::string::npos)
      << output;
  ASSERT_EQ(RunTool("refdata encrypt --help", output), 0);
  EXPECT_NE(output.find("padded with zero bytes"), std::string::npos) << output;
}

TEST(CheckCommand, ReportsTheEntriesOfEachTable) {
  // group-all prepares every method; enciphered with the author's key given in the environment.
  const std::string work = FreshWorkFolder("command-check");
  const std::string environment = std::string("VELTRA_REFERENCE_DATA_KEY=\"") + kAuthorKey + "\"";
  std::string output;
  ASSERT_EQ(RunTool("refdata encrypt " + Fixture("group-all") + " " + work, output, environment),
            0);
  ASSERT_EQ(RunTool("check --data " + work, output, environment), 0) << output;
  ReferenceData data;
  ASSERT_TRUE(data.Load(work, kAuthorKey));
  const std::string lists =
      "Lists.csv.enc:                " + std::to_string(data.lists.size()) + " lists";
  EXPECT_NE(output.find(lists), std::string::npos) << output;
  const std::string trimpoints =
      "Trimpoint.csv.enc:            " + std::to_string(data.trimpoints.size()) + " HRGs";
  EXPECT_NE(output.find(trimpoints), std::string::npos) << output;
  for (const char* table : kTables) {
    EXPECT_NE(output.find(std::string("  ") + table + ".csv.enc:"), std::string::npos) << table;
  }
  EXPECT_EQ(output.find(kAuthorKey), std::string::npos);

  // Without the key in its environment, Prepare deciphers nothing usable.
  EXPECT_EQ(RunTool("check --data " + work, output), 1);
  EXPECT_EQ(output.find("prepare failed: "), 0u) << output;
  EXPECT_EQ(output.find("Lists.csv.enc:"), std::string::npos);
}

TEST(CheckCommand, PrintsWhyPrepareFailed) {
  const std::string work = FreshWorkFolder("command-check-fail");
  std::string output;
  EXPECT_EQ(RunTool("check --data " + work, output), 1);
  // The folder once, then each file with the system's reason.
  std::string expected = "prepare failed: in " + work + ": ";
  for (const char* table : kTables) {
    expected += std::string(table == kTables[0] ? "" : "; ") + "cannot open " + table +
                ".csv.enc: No such file or directory";
  }
  EXPECT_EQ(output, expected + "\n");
}

}  // namespace
}  // namespace veltra
