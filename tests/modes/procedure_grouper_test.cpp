#include "modes/procedure_grouper.h"

#include <gtest/gtest.h>

#include "support/component_test_data.h"

namespace veltra {
namespace {

class ProcedureGrouperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_.List("ProcHier", {{"P5", 5},
                            {"P7", 7},
                            {"Q7", 7},
                            {"N1", -1},
                            {"P0", 0},
                            {"E5", 5},
                            {"E6", 6},
                            {"H3", 3},
                            {"M4", 4}});
    for (const char* code : {"P5", "P7", "Q7", "P0"}) {
      test_.Trigger("Core1", "OPCS", code, std::string("AB") + code);
    }
    test_.Trigger("Core1", "OPCS", "E5", "UZ01Z", "UZ05");
    test_.Trigger("Core1", "OPCS", "E6", "AB06Z", "UZ06");
    test_.Trigger("Core1", "OPCS", "H3", "UZ01Z", "UZ99");
    // "M4" groups to MM01A only when another listed procedure follows the dominant one.
    const ListMap* multiple = test_.List("Multiple", {{"M4", 0}, {"P0", 0}});
    test_.Trigger("Core1", "OPCS", "M4", "MM01A", "", test_.ItemIn("Procedure", multiple));
    ReferenceResolver resolver(test_.data);
    ASSERT_TRUE(grouper_.Build(test_.qualifiers, resolver));
  }

  static DataRecord WithProcedures(Values procedures) {
    DataRecord record;
    record.arrays["Procedure"] = std::move(procedures);
    return record;
  }

  testing::ComponentTestData test_;
  ProcedureGrouper grouper_;
};

struct DominanceCase {
  const char* name;
  Values procedures;
  const char* dgvp;
  const char* position;
  const char* hrg;
};

class DominantProcedureTest : public ProcedureGrouperTest,
                              public ::testing::WithParamInterface<DominanceCase> {};

TEST_P(DominantProcedureTest, HighestRankWinsAndTiesKeepTheEarlier) {
  DataRecord record = WithProcedures(GetParam().procedures);
  EXPECT_TRUE(grouper_.Apply(record));
  EXPECT_EQ(record.ItemText("DGVP"), GetParam().dgvp);
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), GetParam().position);
  EXPECT_EQ(record.ItemText("ProcHRG"), GetParam().hrg);
  EXPECT_TRUE(record.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DominantProcedureTest,
    ::testing::Values(DominanceCase{"TieKeepsEarlier", {"P5", "P7", "Q7"}, "P7", "1", "ABP7"},
                      DominanceCase{
                          "UnlistedAndBlankPassedOver", {"X1", "", "P5"}, "P5", "2", "ABP5"},
                      DominanceCase{"RankZeroBeatsMinusOne", {"N1", "P0"}, "P0", "1", "ABP0"},
                      DominanceCase{"RuleSeesAnotherListedCode", {"M4", "P0"}, "M4", "0", "MM01A"}),
    [](const ::testing::TestParamInfo<DominanceCase>& info) { return info.param.name; });

TEST_F(ProcedureGrouperTest, NoRankedProcedureLeavesTheRecordAlone) {
  for (const Values& procedures : {Values{"X1", "X2"}, Values{"N1"}, Values{}}) {
    DataRecord record = WithProcedures(procedures);
    record.SetItem("GateTriggerField", "Diagnosis");
    EXPECT_FALSE(grouper_.Apply(record));
    EXPECT_EQ(record.items.size(), 1u);
    EXPECT_EQ(record.ItemText("GateTriggerField"), "Diagnosis");
  }
}

TEST_F(ProcedureGrouperTest, DominantProcedureIsExcludedFromTheRules) {
  // Only the dominant procedure itself is in the rule's list: the entry does not pass.
  DataRecord record = WithProcedures({"M4", "X1"});
  record.SetItem("ProcHRG", "OLD");
  EXPECT_FALSE(grouper_.Apply(record));
  EXPECT_EQ(record.ItemText("DGVP"), "M4");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "0");
  EXPECT_EQ(record.ItemText("ProcHRG"), "OLD");
}

TEST_F(ProcedureGrouperTest, DominantProcedureWithoutTriggerSetsTheGateItems) {
  DataRecord record = WithProcedures({"P5", "H9", "X1"});
  test_.data.lists["ProcHier"]["H9"] = 9;
  EXPECT_FALSE(grouper_.Apply(record));
  EXPECT_EQ(record.ItemText("DGVP"), "H9");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "1");
  EXPECT_FALSE(record.HasItem("ProcHRG"));
}

TEST_F(ProcedureGrouperTest, ProcedureHRGReplacesAnEarlierOne) {
  DataRecord record = WithProcedures({"P5"});
  record.SetItem("ProcHRG", "OLD");
  grouper_.Apply(record);
  EXPECT_EQ(record.ItemText("ProcHRG"), "ABP5");
}

struct ProcedureErrorCase {
  const char* name;
  Values procedures;
  const char* hrg;
  ErrorCode code;
  const char* index;
};

class ProcedureErrorTest : public ProcedureGrouperTest,
                           public ::testing::WithParamInterface<ProcedureErrorCase> {};

TEST_P(ProcedureErrorTest, ReportsTheErrorGroupAtTheDominantPosition) {
  const ProcedureErrorCase& test = GetParam();
  DataRecord record = WithProcedures(test.procedures);
  EXPECT_TRUE(grouper_.Apply(record));
  EXPECT_EQ(record.ItemText("ProcHRG"), test.hrg);
  if (test.code == ErrorCode::kNone) {
    EXPECT_TRUE(record.errors.empty());
    return;
  }
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].field, "Procedure");
  EXPECT_EQ(record.errors[0].text, record.ItemText("DGVP"));
  EXPECT_EQ(record.errors[0].index, test.index);
  EXPECT_EQ(record.errors[0].code, test.code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcedureErrorTest,
    ::testing::Values(
        ProcedureErrorCase{"UZ05", {"P0", "E5"}, "UZ01Z", ErrorCode::kUZ05, "1"},
        ProcedureErrorCase{
            "UZ06WithoutErrorGroupHRG", {"X1", "P0", "E6"}, "AB06Z", ErrorCode::kUZ06, "2"},
        ProcedureErrorCase{"UnlistedErrorCode", {"H3"}, "UZ01Z", ErrorCode::kNone, ""}),
    [](const ::testing::TestParamInfo<ProcedureErrorCase>& info) { return info.param.name; });

TEST(ProcedureGrouper, UnbuiltWritesNothing) {
  testing::ComponentTestData test;
  test.CodeType("Core1", "OPCS");
  ProcedureGrouper grouper;
  ReferenceResolver resolver(test.data);
  EXPECT_FALSE(grouper.Build(test.qualifiers, resolver));
  DataRecord record;
  record.arrays["Procedure"] = {"P5"};
  EXPECT_FALSE(grouper.Apply(record));
  EXPECT_TRUE(record.items.empty());
  EXPECT_FALSE(ProcedureGrouper().Apply(record));
}

}  // namespace
}  // namespace veltra
