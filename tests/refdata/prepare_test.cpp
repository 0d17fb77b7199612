// CS_Prepare on reference folders: which key deciphers them, what CS_LastError says when loading
// fails, and that the key never shows in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "plugin/processor.h"
#include "refdata/cipher_files.h"
#include "refdata/fixture_variants.h"
#include "refdata/reference_data_key.h"
#include "support/fixtures.h"
#include "veltra/plugin.h"

namespace veltra {
namespace {
namespace fs = std::filesystem;

constexpr const char* kOtherKey = "another key, 27 bytes long";
const std::string kVariable(kReferenceDataKeyVariable);

std::string LastError() { return CS_LastError(); }

// The refdata-tables fixture deciphered right: its "ICD" list is there.
bool TablesLoaded() { return Processor::Instance().referenceData().FindList("ICD") != nullptr; }

class PrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv(kVariable.c_str());
    CS_SetReferenceDataKey(kDefaultReferenceDataKey.data(), kDefaultReferenceDataKey.size());
  }
  void TearDown() override { SetUp(); }

  // Seven empty files load under any key into empty tables: the state between two checks.
  static void PrepareEmptyTables() {
    const std::string folder = testing::FreshWorkFolder("prepare-empty");
    for (std::string_view file : {kValidationListsFile, kListsFile, kRuleDefsFile, kTriggersFile,
                                  kCombinationFile, kCodeFile, kTrimpointFile}) {
      testing::WriteBytes(folder + std::string(file), "");
    }
    CS_Prepare(folder.c_str());
    ASSERT_FALSE(TablesLoaded());
  }

  // refdata-tables enciphered with kOtherKey.
  static const std::string& OtherKeyFolder() {
    static const std::string folder = [] {
      setenv(kVariable.c_str(), kOtherKey, 1);
      std::string enciphered = testing::EncipherFolder(
          testing::PlainFixtureFolder("refdata-tables"), "prepare-other-key");
      unsetenv(kVariable.c_str());
      return enciphered;
    }();
    return folder;
  }
};

// The key the environment gives, or the error text.
std::string KeyFromEnvironment() {
  SecretBytes key;
  std::string error;
  return ReferenceDataKeyFromEnvironment(key, error) ? std::string(key.view()) : "error: " + error;
}

TEST_F(PrepareTest, TheEnvironmentGivesTheKeyUnlessAHostSetOne) {
  // What Prepare uses when no key was set (the tools tests run Prepare itself that way).
  setenv(kVariable.c_str(), kOtherKey, 1);
  EXPECT_EQ(KeyFromEnvironment(), kOtherKey);
  setenv(kVariable.c_str(), "", 1);
  EXPECT_EQ(KeyFromEnvironment(), "");
  unsetenv(kVariable.c_str());
  EXPECT_EQ(KeyFromEnvironment(), kDefaultReferenceDataKey);
}

TEST_F(PrepareTest, AnExplicitKeyWinsOverTheEnvironment) {
  PrepareEmptyTables();
  setenv(kVariable.c_str(), kDefaultReferenceDataKey.data(), 1);
  CS_SetReferenceDataKey(kOtherKey, std::strlen(kOtherKey));
  CS_Prepare(OtherKeyFolder().c_str());
  EXPECT_TRUE(TablesLoaded());
  EXPECT_EQ(LastError().find(kOtherKey), std::string::npos);

  PrepareEmptyTables();
  CS_SetReferenceDataKey(kDefaultReferenceDataKey.data(), kDefaultReferenceDataKey.size());
  CS_Prepare(OtherKeyFolder().c_str());
  EXPECT_FALSE(TablesLoaded()) << "the wrong key gives no usable rows";
  CS_Prepare(testing::EncipheredFixture("refdata-tables").c_str());
  EXPECT_TRUE(TablesLoaded());
}

TEST_F(PrepareTest, TheKeyIsTakenWithItsLength) {
  PrepareEmptyTables();
  const std::string withNul = std::string("ab\0cd", 5);
  setenv(kVariable.c_str(), "unused", 1);
  const std::string folder = testing::FreshWorkFolder("prepare-nul-key");
  for (std::string_view file : {kValidationListsFile, kListsFile, kRuleDefsFile, kTriggersFile,
                                kCombinationFile, kCodeFile, kTrimpointFile}) {
    const std::string text = file == kListsFile ? "ICD,A01,1\n" : "";
    testing::WriteEnciphered(folder + std::string(file), text, withNul);
  }
  CS_SetReferenceDataKey(withNul.data(), 2);
  CS_Prepare(folder.c_str());
  EXPECT_FALSE(TablesLoaded()) << "only the first two bytes";
  CS_SetReferenceDataKey(withNul.data(), withNul.size());
  CS_Prepare(folder.c_str());
  EXPECT_TRUE(TablesLoaded());
}

TEST_F(PrepareTest, AnEmptyKeyIsRefused) {
  const std::string folder = testing::EncipheredFixture("refdata-tables");
  CS_SetReferenceDataKey("", 0);
  EXPECT_FALSE(CS_Prepare(folder.c_str()));
  EXPECT_EQ(LastError().rfind("the reference data key is empty", 0), 0u) << LastError();
  CS_SetReferenceDataKey(nullptr, 5);
  EXPECT_FALSE(CS_Prepare(folder.c_str()));
  EXPECT_EQ(LastError().rfind("the reference data key is empty", 0), 0u) << LastError();
}

TEST_F(PrepareTest, LoadErrorsReachTheHostWithTheirText) {
  // The folder, the file, its line and the missing name come before the load error's own text.
  const struct {
    const char* name;
    testing::Edit edit;
    const char* where;
    const char* error;
  } cases[] = {
      {"prepare-list",
       {"RuleDefs.csv", "Late,True,Age,,,,NoSuchList\n", true},
       "RuleDefs.csv.enc line 15: no list \"NoSuchList\"",
       "InputRules - Rule list missing from list database"},
      {"prepare-trigger",
       {"TriggerAndRulesToHrg.csv", "Header\nS9,ICD,A01,Window,H,,Nope,,\n"},
       "TriggerAndRulesToHrg.csv.enc line 2: no rule set \"Nope\"",
       "ImportTriggers  - Rule missing from table"},
      {"prepare-combination",
       {"Combination.csv", "Header\nP05,Nope,P94\n"},
       "Combination.csv.enc line 2: no rule set \"Nope\"",
       "ImportCombination - Rule missing from table"},
  };
  for (const auto& test : cases) {
    const std::string folder = testing::Variant("refdata-tables", test.name, {test.edit});
    EXPECT_FALSE(CS_Prepare(folder.c_str())) << test.name;
    EXPECT_EQ(LastError().rfind("in " + folder + ": " + test.where + " (" + test.error + ")", 0),
              0u)
        << LastError();
  }
}

TEST_F(PrepareTest, FilesThatCannotBeOpenedAreNamed) {
  const std::string folder = testing::Variant("refdata-tables", "prepare-missing", {});
  fs::remove(folder + "Code.csv.enc");
  EXPECT_FALSE(CS_Prepare(folder.c_str()));
  EXPECT_EQ(LastError().rfind("in " + folder + ": cannot open Code.csv.enc: No such file", 0), 0u)
      << LastError();
  fs::create_directory(folder + "Code.csv.enc");
  EXPECT_FALSE(CS_Prepare(folder.c_str()));
  EXPECT_NE(LastError().find("cannot open Code.csv.enc: it is a folder, not a file"),
            std::string::npos)
      << LastError();
  fs::remove(folder + "Code.csv.enc");
  fs::create_symlink("Code.csv.enc", folder + "Code.csv.enc");
  EXPECT_FALSE(CS_Prepare(folder.c_str()));
  EXPECT_NE(LastError().find("cannot open Code.csv.enc: Too many levels of symbolic links"),
            std::string::npos)
      << LastError();

  // Without its trailing separator the folder's last name runs into each file name.
  std::string bare = testing::EncipheredFixture("refdata-tables");
  bare.pop_back();
  EXPECT_FALSE(CS_Prepare(bare.c_str()));
  EXPECT_EQ(LastError().find("in " + bare + ": cannot open ValidationLists.csv.enc: No such file"),
            0u)
      << LastError();

  // A null folder is refused, not taken as the current folder.
  EXPECT_FALSE(CS_Prepare(nullptr));
  EXPECT_EQ(LastError().rfind("no reference folder was given", 0), 0u) << LastError();
}

TEST_F(PrepareTest, TheFolderIsNamedOnceHoweverLong) {
  const std::string folder = std::string(10000, 'f') + "/";
  EXPECT_FALSE(CS_Prepare(folder.c_str()));
  EXPECT_LT(LastError().size(), 400u) << LastError();
  EXPECT_NE(LastError().find("fff/ cannot be read: File name too long"), std::string::npos)
      << LastError();
}

TEST_F(PrepareTest, AFailedReloadKeepsThePreparedMethodsWorking) {
  ASSERT_TRUE(CS_Prepare(testing::EncipheredFixture("group-all").c_str())) << LastError();
  const std::string request =
      R"({"Group":"APC","Spell":{"Episodes":[{"Diagnosis":["A011"],"Procedure":["P100"]}]}})";
  const std::string before = testing::ProcessRequest(request);
  const std::string failing =
      testing::Variant("refdata-tables", "prepare-reload",
                       {{"TriggerAndRulesToHrg.csv", "Header\nS9,ICD,A01,Window,H,,Nope,,\n"}});
  EXPECT_FALSE(CS_Prepare(failing.c_str()));
  EXPECT_FALSE(CS_Prepare("/nonexistent/"));
  EXPECT_EQ(testing::ProcessRequest(request), before);
}

}  // namespace
}  // namespace veltra
