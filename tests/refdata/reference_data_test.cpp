// The seven loaders on the refdata-tables fixture (plain CSV, enciphered with our tool), one test
// group per table, and Load's failures on variants of it.
#include "refdata/reference_data.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "refdata/cipher_files.h"
#include "refdata/fixture_variants.h"
#include "support/fixtures.h"
#include "util/field_types.h"

namespace veltra {
namespace {
namespace fs = std::filesystem;

using testing::Edit;

std::string Variant(const std::string& name, const std::vector<Edit>& edits) {
  return testing::Variant("refdata-tables", name, edits);
}

class ReferenceDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new ReferenceData;
    std::string failure;
    loaded_ = data_->Load(testing::EncipheredFixture("refdata-tables"), kDefaultReferenceDataKey,
                          &failure);
    failure_ = failure;
  }
  static void TearDownTestSuite() { delete data_; }

  static ReferenceData* data_;
  static bool loaded_;
  static std::string failure_;
};

ReferenceData* ReferenceDataTest::data_ = nullptr;
bool ReferenceDataTest::loaded_ = false;
std::string ReferenceDataTest::failure_;

TEST_F(ReferenceDataTest, TheFixtureLoads) {
  EXPECT_TRUE(loaded_);
  EXPECT_EQ(failure_, "");
}

TEST_F(ReferenceDataTest, ValidationListsKeepEachCodeOnceAndEndAtAnotherFieldCount) {
  ASSERT_NE(data_->FindValidationList("SEX"), nullptr);
  // Each code with the line of its first row.
  EXPECT_EQ(*data_->FindValidationList("SEX"), (ValidationList{{"1", 1}, {"2", 2}}));
  EXPECT_EQ(*data_->FindValidationList("AD,MI"), (ValidationList{{"X1", 4}}));
  EXPECT_EQ(data_->validationLists.size(), 2u);
}

// The line of the row each entry was read from, as the trace of a grouping names it: the last
// row of a list code that is set twice, the first row of a header file being line 1.
TEST_F(ReferenceDataTest, EntriesKeepTheLineTheyWereReadFrom) {
  const ListMap* icd = data_->FindList("ICD");
  ASSERT_NE(icd, nullptr);
  const std::span<const int32_t> lines = data_->lines.lists.Of(icd);
  ASSERT_EQ(lines.size(), icd->size());
  std::map<std::string, int32_t, std::less<>> byCode;
  std::size_t index = 0;
  for (const auto& [code, value] : *icd) byCode[std::string(code)] = lines[index++];
  EXPECT_EQ(byCode["A01"], 9);
  EXPECT_EQ(byCode["A02"], 2);
  EXPECT_EQ(byCode["A08"], 8);
  EXPECT_EQ(icd->at("A01"), 6);  // the values are those of the rows, not their lines
  EXPECT_EQ(data_->lines.lists.Of(data_->FindList("Approach")).front(), 11);

  const RuleSet* window = data_->FindRuleSet("Window");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->size(), 3u);
  EXPECT_EQ((*window)[0].line, 2);
  EXPECT_EQ((*window)[2].line, 12);

  const TriggerGroups* a01 = data_->FindTriggerGroups("S1", "ICD", "A01");
  ASSERT_NE(a01, nullptr);
  ASSERT_EQ(a01->size(), 3u);
  EXPECT_EQ(data_->lines.triggers.Of(&(*a01)[0].entries[0]), 2);
  EXPECT_EQ(data_->lines.triggers.Of(&(*a01)[0].entries[1]), 3);
  EXPECT_EQ(data_->lines.triggers.Of(&(*a01)[2].entries[0]), 5);
  const TriggerGroups* p01 = data_->FindTriggerGroups("Core1", "OPCS", "P01");
  ASSERT_NE(p01, nullptr);
  EXPECT_EQ(data_->lines.triggers.Of(&p01->front().entries[1]), 9);

  const std::vector<TriggerEntry>* combined = data_->FindCombinations("P01");
  ASSERT_NE(combined, nullptr);
  ASSERT_EQ(combined->size(), 2u);
  EXPECT_EQ(data_->lines.combinations.Of(&(*combined)[1]), 3);
  EXPECT_EQ(data_->lines.combinations.Of(&data_->FindCombinations("P02")->front()), 5);

  EXPECT_EQ(data_->FindTrimpoint("AA01A")->line, 4);
  EXPECT_EQ(data_->FindTrimpoint("AA01C")->line, 5);
  EXPECT_EQ(data_->lines.triggers.Of(nullptr), 0);
}

TEST_F(ReferenceDataTest, ListValuesAreStrictWholeNumbersOrMinusOne) {
  const ListMap* icd = data_->FindList("ICD");
  ASSERT_NE(icd, nullptr);
  const struct {
    const char* code;
    int32_t value;
  } cases[] = {{"A01", 6},  {"A02", -1}, {"A03", -1},
               {"A04", -1}, {"A05", 7},  {"A06", -2147483647 - 1},
               {"A07", -1}, {"A08", -1}};
  for (const auto& test : cases) {
    int32_t value = 0;
    EXPECT_TRUE(ListValue(icd, test.code, value)) << test.code;
    EXPECT_EQ(value, test.value) << test.code;
  }
  EXPECT_EQ(icd->size(), 8u);
  EXPECT_TRUE(InList(data_->FindList("Approach"), "Y01"));
  EXPECT_EQ(data_->FindList("Stray"), nullptr) << "rows after a blank line are not read";
}

TEST_F(ReferenceDataTest, RuleDefsColumnsCarryOverAndDataItemsAreRenamed) {
  const ListMap* icd = data_->FindList("ICD");
  const ListMap* cc = data_->FindList("DIAG_CC");
  const ListMap* approach = data_->FindList("Approach");
  const struct {
    const char* set;
    std::size_t index;
    RuleType type;
    const char* item;
    int32_t first, last;
    int16_t threshold;
    const ListMap* list;
  } cases[] = {
      {"First", 0, RuleType::kTrue, "Age", 1, 1, 0, nullptr},
      {"Window", 0, RuleType::kDataItemInList, "Procedure", 2, 5, 3, icd},
      {"Window", 1, RuleType::kDataItemInList, "Procedure", 2, 5, 0, icd},
      {"Cc", 0, RuleType::kDataItemInList, "DiagnosisCC", 1, 1, 0, cc},
      {"Plain", 0, RuleType::kDataItemInList, "Diagnosis", 1, 1, 0, icd},
      {"Days", 0, RuleType::kSumListValues, "EpiDurArray", 1, 4, 10, icd},
      {"DaysWide", 0, RuleType::kSumListValues, "EpiDur", 1, 4, 10, icd},
      {"BadNumber", 0, RuleType::kNestedDGVPInList, "DGVP", 1, 1, 0, icd},
      {"Narrowed", 0, RuleType::kNextDataItemInList, "Sex", 1, 1, 70000 - 65536, icd},
      {"Window", 2, RuleType::kTrue, "Age", 1, 1, 0, icd},
      {"Gate1", 0, RuleType::kTrue, "Age", 1, 1, 0, approach},
      {"Gate2", 0, RuleType::kAllDataItemInList, "Procedure", 1, 1, 0, approach},
  };
  for (const auto& test : cases) {
    const RuleSet* set = data_->FindRuleSet(test.set);
    ASSERT_NE(set, nullptr) << test.set;
    ASSERT_LT(test.index, set->size()) << test.set;
    const Rule& rule = (*set)[test.index];
    const std::string where = std::string(test.set) + "[" + std::to_string(test.index) + "]";
    EXPECT_EQ(rule.type, test.type) << where;
    EXPECT_EQ(rule.dataItem, test.item) << where;
    EXPECT_EQ(rule.first, test.first) << where;
    EXPECT_EQ(rule.last, test.last) << where;
    EXPECT_EQ(rule.threshold, test.threshold) << where;
    EXPECT_EQ(rule.list, test.list) << where;
    EXPECT_EQ(rule.dataItemKind, FieldTypeOf(test.item)) << where;
    EXPECT_EQ(rule.oldItem, std::string(test.item) + "Old") << where;
  }
  EXPECT_EQ(data_->FindRuleSet("Window")->size(), 3u);
  EXPECT_EQ(data_->FindRuleSet("Skipped"), nullptr) << "an unknown type name";
  EXPECT_EQ(data_->FindRuleSet(""), nullptr) << "an empty rule set name";
  EXPECT_EQ(data_->ruleSets.size(), 10u);
}

TEST_F(ReferenceDataTest, TriggerGroupsFormOnlyFromConsecutiveRowsOfOneGate) {
  const RuleSet* gate1 = data_->FindRuleSet("Gate1");
  const RuleSet* gate2 = data_->FindRuleSet("Gate2");
  const RuleSet* window = data_->FindRuleSet("Window");
  const RuleSet* plain = data_->FindRuleSet("Plain");
  const TriggerGroups* a01 = data_->FindTriggerGroups("S1", "ICD", "A01");
  ASSERT_NE(a01, nullptr);
  ASSERT_EQ(a01->size(), 3u);
  EXPECT_EQ((*a01)[0].gate, gate1);
  ASSERT_EQ((*a01)[0].entries.size(), 2u);
  const TriggerEntry& first = (*a01)[0].entries[0];
  EXPECT_EQ(first.hrg, "AA01A");
  EXPECT_EQ(first.errorCode, "E1");
  EXPECT_EQ(first.detail, "D1");
  EXPECT_EQ(first.rules, window);
  EXPECT_EQ((*a01)[0].entries[1].hrg, "AA01B");
  EXPECT_EQ((*a01)[0].entries[1].rules, plain);
  EXPECT_EQ((*a01)[1].gate, gate2);
  EXPECT_EQ((*a01)[1].entries.size(), 1u);
  EXPECT_EQ((*a01)[2].gate, gate1);
  EXPECT_EQ((*a01)[2].entries[0].hrg, "AA01D");

  const TriggerGroups* a02 = data_->FindTriggerGroups("S1", "ICD", "A02");
  ASSERT_NE(a02, nullptr) << "extra columns are ignored";
  EXPECT_EQ((*a02)[0].entries[0].detail, "D2");
  EXPECT_EQ(data_->FindTriggerGroups("S1", "ICD", "A03"), nullptr) << "an empty HRG";
  EXPECT_EQ(data_->FindTriggerGroups("S1", "ICD", "A04"), nullptr) << "eight columns end the file";
  EXPECT_EQ(data_->FindTriggerGroups("S1", "ICD", "A05"), nullptr);
}

TEST_F(ReferenceDataTest, CombinationCodeTypeOfCoreAndURadStagesIsStoredAsOPCS) {
  const TriggerGroups* core = data_->FindTriggerGroups("Core1", "OPCS", "P01");
  ASSERT_NE(core, nullptr);
  ASSERT_EQ(core->size(), 1u);
  ASSERT_EQ((*core)[0].entries.size(), 2u);
  EXPECT_EQ((*core)[0].entries[0].hrg, "HA01A");
  EXPECT_EQ((*core)[0].entries[1].hrg, "HA01B");
  EXPECT_EQ(data_->FindCodeMap("Core1", "Combination"), nullptr);
  EXPECT_NE(data_->FindTriggerGroups("URad2", "OPCS", "P02"), nullptr);
  EXPECT_NE(data_->FindTriggerGroups("EM", "Combination", "P01"), nullptr);
  EXPECT_NE(data_->FindTriggerGroups("XCore1", "Combination", "P01"), nullptr);
  EXPECT_EQ(data_->FindCodeMap("EM", "OPCS"), nullptr);
}

TEST_F(ReferenceDataTest, CombinationsKeepFileOrderAfterTheHeader) {
  const std::vector<TriggerEntry>* p01 = data_->FindCombinations("P01");
  ASSERT_NE(p01, nullptr);
  ASSERT_EQ(p01->size(), 2u);
  EXPECT_EQ((*p01)[0].hrg, "P99");
  EXPECT_EQ((*p01)[0].rules, data_->FindRuleSet("Window"));
  EXPECT_EQ((*p01)[0].errorCode, "");
  EXPECT_EQ((*p01)[0].detail, "");
  EXPECT_EQ((*p01)[1].hrg, "P98");
  EXPECT_EQ((*p01)[1].rules, data_->FindRuleSet("Plain"));
  EXPECT_NE(data_->FindCombinations("P02"), nullptr);
  EXPECT_EQ(data_->FindCombinations("Code"), nullptr) << "the first line is a header";
  EXPECT_EQ(data_->FindCombinations(""), nullptr);
  EXPECT_EQ(data_->FindCombinations("P04"), nullptr) << "two columns end the file";
  EXPECT_EQ(data_->combinations.size(), 2u);
}

TEST_F(ReferenceDataTest, CodeDescriptionsKeepOnlyErrorGroupsOfTheSelectors) {
  EXPECT_EQ(data_->codeDescriptions,
            (FlatTextMap<std::string>{{"UZ01Z", "Invalid data"}, {"UZ02Z", "Newer, quoted"}}));
}

TEST_F(ReferenceDataTest, TrimpointsSkipTheHeaderAndMergeRowsOfOneHrg) {
  const struct {
    const char* hrg;
    int32_t value1, value2, value3;
  } cases[] = {{"AA01A", 5, 20, 15}, {"AA01B", 7, 0, 0}, {"AA01C", -1, 2, 3}};
  for (const auto& test : cases) {
    const TrimpointRecord* record = data_->FindTrimpoint(test.hrg);
    ASSERT_NE(record, nullptr) << test.hrg;
    EXPECT_EQ(record->hrg, test.hrg);
    EXPECT_EQ(record->value1, test.value1) << test.hrg;
    EXPECT_EQ(record->value2, test.value2) << test.hrg;
    EXPECT_EQ(record->value3, test.value3) << test.hrg;
  }
  EXPECT_EQ(data_->trimpoints.size(), 3u);
}

TEST(ReferenceDataTrimpoints, ABadNumberAfterTheHeaderRowsFailsTheFile) {
  const struct {
    const char* name;
    const char* text;
    bool append;
    bool loads;
  } cases[] = {
      {"tenth-row", "A1,,,1,1,1\nA2,,,1,1,1\nA3,,,1,1,1\nA4,,,1,1,1\nA5,,,x,1,1\n", true, false},
      {"header-after-data", "HRG,Description,Kind,Episode,Elective,Other\n", true, false},
      {"empty-hrg-ends-header", ",,,,,\nHRG,x,x,T,V,W\n", false, false},
      {"two-headers", "HRG,a,b,T,V,W\nH2,,,a,b,c\nAA09A,,,1,2,3\nAA09B,,,,,\n", false, true},
      {"blank-line-then-bad", "\nAA09C,,,x,y,z\n", true, true},
  };
  for (const auto& test : cases) {
    ReferenceData data;
    std::string failure;
    EXPECT_EQ(data.Load(Variant(test.name, {{"Trimpoint.csv", test.text, test.append}}),
                        kDefaultReferenceDataKey, &failure),
              test.loads)
        << test.name;
    if (!test.loads) {
      EXPECT_NE(failure.find("Trimpoint.csv.enc"), std::string::npos) << failure;
    }
  }
}

TEST(ReferenceDataErrors, DanglingNamesRaiseTheThreeLoadErrors) {
  const std::string triggerError = "ImportTriggers  - Rule missing from table";
  const struct {
    const char* name;
    Edit edit;
    std::string error;
  } cases[] = {
      {"list",
       {"RuleDefs.csv", "Late,True,Age,,,,NoSuchList\n", true},
       "InputRules - Rule list missing from list database"},
      {"trigger-rules",
       {"TriggerAndRulesToHrg.csv", "Header\nS9,ICD,A01,NoSuchSet,H,,Gate1,,\n"},
       triggerError},
      {"trigger-gate",
       {"TriggerAndRulesToHrg.csv", "Header\nS9,ICD,A01,Window,H,,NoSuchSet,,\n"},
       triggerError},
      {"combination",
       {"Combination.csv", "Header\nP05,NoSuchSet,P94\n"},
       "ImportCombination - Rule missing from table"},
  };
  for (const auto& test : cases) {
    ReferenceData data;
    try {
      data.Load(Variant(test.name, {test.edit}), kDefaultReferenceDataKey);
      ADD_FAILURE() << test.name << ": no error";
    } catch (const ReferenceDataError& error) {
      EXPECT_EQ(std::string(error.what()), test.error) << test.name;
    }
  }
}

TEST(ReferenceDataLoad, EveryLoaderRunsAndEachFailureIsNamed) {
  const std::string folder = Variant("missing-files", {});
  fs::remove(folder + "Lists.csv.enc");
  ReferenceData data;
  // RuleDefs still runs after Lists failed, and names a list it cannot find.
  EXPECT_THROW(data.Load(folder, kDefaultReferenceDataKey), ReferenceDataError);

  const std::string withoutLists = Variant(
      "missing-lists", {{"RuleDefs.csv", "Only,True,Age,,,,\n"},
                        {"TriggerAndRulesToHrg.csv", "Header\nS1,ICD,A01,Only,AA01A,,Only,,\n"},
                        {"Combination.csv", "Header\n"}});
  fs::remove(withoutLists + "Lists.csv.enc");
  fs::remove(withoutLists + "Trimpoint.csv.enc");
  std::string failure;
  EXPECT_FALSE(data.Load(withoutLists, "", &failure));
  EXPECT_EQ(failure, "the reference data key is empty");
  EXPECT_FALSE(data.Load(withoutLists, kDefaultReferenceDataKey, &failure));
  EXPECT_EQ(failure, "in " + withoutLists +
                         ": cannot open Lists.csv.enc: No such file or directory; cannot open "
                         "Trimpoint.csv.enc: No such file or directory");
  EXPECT_TRUE(data.ruleSets.empty()) << "a failed load changes no table";
}

TEST(ReferenceDataLoad, AFailedReloadLeavesThePreviousTablesInPlace) {
  ReferenceData data;
  ASSERT_TRUE(data.Load(testing::EncipheredFixture("refdata-tables"), kDefaultReferenceDataKey));
  const ListMap* icd = data.FindList("ICD");
  const TriggerGroups* groups = data.FindTriggerGroups("S1", "ICD", "A01");
  std::string failure;
  EXPECT_FALSE(data.Load("/nonexistent/", kDefaultReferenceDataKey, &failure));
  EXPECT_THROW(
      data.Load(Variant("reload", {{"RuleDefs.csv", "Late,True,Age,,,,NoSuchList\n", true}}),
                kDefaultReferenceDataKey),
      ReferenceDataError);
  EXPECT_EQ(data.FindList("ICD"), icd);
  EXPECT_EQ(data.FindTriggerGroups("S1", "ICD", "A01"), groups);
  EXPECT_EQ(data.FindRuleSet("Window")->front().list, icd);
  // A successful reload replaces the tables.
  ASSERT_TRUE(data.Load(testing::EncipheredFixture("refdata-tables"), kDefaultReferenceDataKey));
  EXPECT_EQ(data.FindRuleSet("Window")->front().list, data.FindList("ICD"));
}

TEST(ReferenceDataLoad, RowsOfOneCodeNeedNotBeAdjacent) {
  ReferenceData data;
  ASSERT_TRUE(data.Load(Variant("scattered", {{"TriggerAndRulesToHrg.csv",
                                               "Header\n"
                                               "S1,ICD,A01,Window,AA01A,,Gate1,,\n"
                                               "S1,ICD,A02,Window,AA02A,,Gate1,,\n"
                                               "S1,OPCS,A01,Window,PA01A,,Gate1,,\n"
                                               "S1,ICD,A01,Plain,AA01B,,Gate1,E1,\n"
                                               "S1,ICD,A02,Window,AA02B,,Gate2,,\n"
                                               "S1,ICD,A01,Plain,AA01C,,Gate2,,D3\n"}}),
                        kDefaultReferenceDataKey));
  const RuleSet* gate1 = data.FindRuleSet("Gate1");
  const RuleSet* gate2 = data.FindRuleSet("Gate2");
  struct Expected {
    const char* codeType;
    const char* code;
    std::vector<std::pair<const RuleSet*, std::vector<const char*>>> groups;
  } cases[] = {
      {"ICD", "A01", {{gate1, {"AA01A", "AA01B"}}, {gate2, {"AA01C"}}}},
      {"ICD", "A02", {{gate1, {"AA02A"}}, {gate2, {"AA02B"}}}},
      {"OPCS", "A01", {{gate1, {"PA01A"}}}},
  };
  for (const Expected& c : cases) {
    const TriggerGroups* groups = data.FindTriggerGroups("S1", c.codeType, c.code);
    ASSERT_NE(groups, nullptr) << c.code;
    ASSERT_EQ(groups->size(), c.groups.size()) << c.code;
    for (std::size_t group = 0; group < c.groups.size(); ++group) {
      EXPECT_EQ((*groups)[group].gate, c.groups[group].first) << c.code;
      const std::vector<const char*>& hrgs = c.groups[group].second;
      ASSERT_EQ((*groups)[group].entries.size(), hrgs.size()) << c.code;
      for (std::size_t entry = 0; entry < hrgs.size(); ++entry) {
        EXPECT_EQ((*groups)[group].entries[entry].hrg, hrgs[entry]) << c.code;
      }
    }
  }
  const TriggerGroups& a01 = *data.FindTriggerGroups("S1", "ICD", "A01");
  EXPECT_EQ(a01[0].entries[1].errorCode, "E1");
  EXPECT_EQ(a01[1].entries[0].detail, "D3");
}

TEST(ReferenceDataLoad, RunsOfRowsOfOneCodeKeepFileOrderAndTheirLines) {
  ReferenceData data;
  ASSERT_TRUE(data.Load(Variant("runs", {{"TriggerAndRulesToHrg.csv",
                                          "Header\n"
                                          "S1,ICD,A01,Window,H1,,Gate1,,\n"
                                          "S1,ICD,A01,Window,H2,,Gate1,,\n"
                                          "S1,ICD,A02,Window,H3,,Gate1,,\n"
                                          "S1,ICD,A01,Window,H4,,Gate1,,\n"
                                          "S1,ICD,A01,Window,H5,,Gate1,,\n"
                                          "S1,ICD,A02,Window,H6,,Gate1,,\n"}}),
                        kDefaultReferenceDataKey));
  const struct {
    const char* code;
    std::vector<std::pair<std::string, int32_t>> entries;  // HRG and line
  } cases[] = {{"A01", {{"H1", 2}, {"H2", 3}, {"H4", 5}, {"H5", 6}}},
               {"A02", {{"H3", 4}, {"H6", 7}}}};
  for (const auto& test : cases) {
    const TriggerGroups* groups = data.FindTriggerGroups("S1", "ICD", test.code);
    ASSERT_NE(groups, nullptr) << test.code;
    ASSERT_EQ(groups->size(), 1u) << test.code;
    const std::span<const TriggerEntry> entries = groups->front().entries;
    ASSERT_EQ(entries.size(), test.entries.size()) << test.code;
    for (std::size_t index = 0; index < entries.size(); ++index) {
      EXPECT_EQ(entries[index].hrg, test.entries[index].first) << test.code;
      EXPECT_EQ(data.lines.triggers.Of(&entries[index]), test.entries[index].second) << test.code;
    }
  }
}

// The threads of this process (Linux).
std::size_t ThreadCount() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

TEST(ReferenceDataLoad, NoThreadOutlivesALoadThatSucceedsFailsOrThrows) {
  const std::string missing = Variant("thread-missing", {});
  fs::remove(missing + "Code.csv.enc");
  const std::string dangling =
      Variant("thread-dangling", {{"RuleDefs.csv", "Late,True,Age,,,,NoSuchList\n", true}});
  const std::size_t before = ThreadCount();
  ReferenceData data;
  EXPECT_TRUE(data.Load(testing::EncipheredFixture("refdata-tables"), kDefaultReferenceDataKey));
  EXPECT_EQ(ThreadCount(), before);
  std::string failure;
  EXPECT_FALSE(data.Load(missing, kDefaultReferenceDataKey, &failure));
  EXPECT_EQ(failure, "in " + missing + ": cannot open Code.csv.enc: No such file or directory");
  EXPECT_EQ(ThreadCount(), before);
  EXPECT_THROW(data.Load(dangling, kDefaultReferenceDataKey), ReferenceDataError);
  EXPECT_EQ(ThreadCount(), before);
}

TEST(ReferenceDataLoad, AMovedReferenceDataKeepsItsEntriesAndTextsInPlace) {
  ReferenceData data;
  ASSERT_TRUE(data.Load(testing::EncipheredFixture("refdata-tables"), kDefaultReferenceDataKey));
  const TriggerEntry* entry = &(*data.FindTriggerGroups("S1", "ICD", "A01"))[0].entries[0];
  const char* hrg = entry->hrg.data();
  const TrimpointRecord* trimpoint = data.FindTrimpoint(data.trimpoints.begin()->first);
  const std::string trimpointHrg(trimpoint->hrg);
  ReferenceData moved(std::move(data));
  EXPECT_EQ(&(*moved.FindTriggerGroups("S1", "ICD", "A01"))[0].entries[0], entry);
  EXPECT_EQ(entry->hrg.data(), hrg);
  EXPECT_EQ(entry->hrg, "AA01A");
  EXPECT_EQ(entry->errorCode, "E1");
  EXPECT_EQ(moved.FindTrimpoint(trimpointHrg), trimpoint);
  EXPECT_EQ(trimpoint->hrg, trimpointHrg);
}

TEST(ReferenceDataLoad, WrongKeysAndArbitraryBytesNeverCrash) {
  const std::string fixture = testing::EncipheredFixture("refdata-tables");
  for (std::string_view key : {"wrong", "QX_2940pinemotH", "x"}) {
    ReferenceData data;
    try {
      data.Load(fixture, key);
    } catch (const ReferenceDataError&) {
    }
    EXPECT_EQ(data.FindList("ICD"), nullptr) << key;
  }
  std::mt19937 random(3);
  const std::string folder = testing::FreshWorkFolder("refdata-random");
  for (int round = 0; round < 20; ++round) {
    for (std::string_view file : {kValidationListsFile, kListsFile, kRuleDefsFile, kTriggersFile,
                                  kCombinationFile, kCodeFile, kTrimpointFile}) {
      std::string bytes(random() % 9000, '\0');
      for (char& byte : bytes) byte = "ab,\n\"1-"[random() % 7];
      // Written as plaintext enciphered with the right key, so the loaders see rows of all kinds.
      testing::WriteEnciphered(folder + std::string(file), bytes);
    }
    ReferenceData data;
    try {
      data.Load(folder, kDefaultReferenceDataKey);
    } catch (const ReferenceDataError&) {
    }
  }
}

TEST(ReferenceDataLoad, TextsLoadAsTheirEncipheredFilesDo) {
  namespace fs = std::filesystem;
  std::array<std::string, kReferenceFiles.size()> plain;
  std::array<std::string_view, kReferenceFiles.size()> texts;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const std::string file(kReferenceFiles[i]);
    std::ifstream in(
        testing::PlainFixtureFolder("group-all") + "/" + file.substr(0, file.size() - 4),
        std::ios::binary);
    plain[i].assign(std::istreambuf_iterator<char>(in), {});
    texts[i] = plain[i];
  }
  ReferenceData fromTexts;
  LoadNotes textNotes;
  ASSERT_TRUE(fromTexts.LoadTexts(texts, nullptr, &textNotes));
  ReferenceData fromFiles;
  LoadNotes fileNotes;
  ASSERT_TRUE(fromFiles.Load(testing::EncipheredFixture("group-all"), kDefaultReferenceDataKey,
                             nullptr, &fileNotes));
  EXPECT_EQ(fromTexts.lists.size(), fromFiles.lists.size());
  EXPECT_EQ(fromTexts.ruleSets.size(), fromFiles.ruleSets.size());
  EXPECT_EQ(fromTexts.triggers.size(), fromFiles.triggers.size());
  EXPECT_EQ(fromTexts.trimpoints.size(), fromFiles.trimpoints.size());
  EXPECT_EQ(textNotes.warnings, fileNotes.warnings);
  EXPECT_TRUE(fileNotes.warnings.empty()) << fileNotes.warnings.front();
}

TEST(ReferenceDataLoad, FilesNotReadToTheirEndAreNamedWithTheirLineAndStillLoad) {
  const struct {
    const char* name;
    Edit edit;
    const char* warning;
  } cases[] = {
      {"stop-blank",
       {"Lists.csv", "\nICD,Z99,1\n", true},
       "Lists.csv.enc line 670: reading stopped before the end of the text: the row there has 1 "
       "field where 3 are expected, and the rows after it are not loaded"},
      {"stop-columns",
       {"Code.csv", "HRG6,40,UZ99Z,Late,extra\n", true},
       "Code.csv.enc line 240: reading stopped before the end of the text: the row there has 5 "
       "fields where 4 are expected; the file may be cut short"},
      {"no-line-feed",
       {"ValidationLists.csv", "Late,X99", true},
       "ValidationLists.csv.enc line 1348: the text does not end with a line feed"},
      {"control",
       {"Trimpoint.csv", "XX99\x01A,Label,,1,1,1\n", true},
       "Trimpoint.csv.enc line 87: a control byte in the text"},
  };
  for (const auto& test : cases) {
    ReferenceData data;
    LoadNotes notes;
    std::string failure;
    const bool loaded = data.Load(testing::Variant("group-all", test.name, {test.edit}),
                                  kDefaultReferenceDataKey, &failure, &notes);
    EXPECT_TRUE(loaded || !failure.empty()) << test.name;
    ASSERT_FALSE(notes.warnings.empty()) << test.name;
    EXPECT_EQ(notes.warnings.front().rfind(test.warning, 0), 0u)
        << test.name << ": " << notes.warnings.front();
  }
}

}  // namespace
}  // namespace veltra
