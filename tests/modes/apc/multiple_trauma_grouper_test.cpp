#include "modes/apc/multiple_trauma_grouper.h"

#include <gtest/gtest.h>

#include "support/component_test_data.h"

namespace veltra {
namespace {

class MultipleTraumaGrouperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_.List("MTPH", {{"W1", 3}, {"W2", 3}, {"W3", 1}, {"W4", 5}, {"N1", -1}});
    test_.Trigger("Core4", "ICD", "S061", "VA01A");
    test_.Trigger("Core4", "OPCS", "W1", "VA02B");
    test_.Trigger("Core4", "OPCS", "W2", "VA03C");
    test_.Trigger("Core4", "OPCS", "W3", "VA04D");
    // "W4" refines only alongside a second diagnosis of the "Injuries" list.
    const ListMap* injuries = test_.List("Injuries", {{"S321", 0}});
    test_.Trigger("Core4", "OPCS", "W4", "VA05E", "", test_.ItemIn("Diagnosis", injuries));
    ReferenceResolver resolver(test_.data);
    ASSERT_TRUE(grouper_.Build(test_.qualifiers, resolver));
  }

  static DataRecord Record(Values diagnoses, Values procedures) {
    DataRecord record;
    record.arrays["Diagnosis"] = std::move(diagnoses);
    record.arrays["Procedure"] = std::move(procedures);
    return record;
  }

  testing::ComponentTestData test_;
  MultipleTraumaGrouper grouper_;
};

struct TraumaCase {
  const char* name;
  Values diagnoses;
  Values procedures;
  const char* traumaHRG;  // "" when none
  const char* dominant;   // "DomTraumaProcedure", "" when none
  const char* gateField;
  const char* gatePos;
};

class TraumaRefinementTest : public MultipleTraumaGrouperTest,
                             public ::testing::WithParamInterface<TraumaCase> {};

TEST_P(TraumaRefinementTest, RankedProcedureRefinesTheDiagnosisRoute) {
  const TraumaCase& test = GetParam();
  DataRecord record = Record(test.diagnoses, test.procedures);
  EXPECT_TRUE(grouper_.Apply(record));
  EXPECT_EQ(record.ItemText("TraumaHRG"), test.traumaHRG);
  EXPECT_EQ(record.HasItem("TraumaHRG"), *test.traumaHRG != '\0');
  EXPECT_EQ(record.ItemText("DomTraumaProcedure"), test.dominant);
  EXPECT_EQ(record.ItemText("GateTriggerField"), test.gateField);
  EXPECT_EQ(record.ItemText("GateTriggerPos"), test.gatePos);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, TraumaRefinementTest,
    ::testing::Values(
        TraumaCase{"NoTraumaDiagnosis", {"C341"}, {"W1"}, "", "", "Diagnosis", "0"},
        TraumaCase{"TraumaDiagnosisOnly", {"S061"}, {}, "VA01A", "", "Diagnosis", "0"},
        TraumaCase{"NoRankedProcedure", {"S061"}, {"X1", "N1"}, "VA01A", "", "Diagnosis", "0"},
        TraumaCase{"RankedProcedureRefines", {"S061"}, {"X1", "W3", "W1"}, "VA02B", "W1",
                   "Procedure", "2"},
        TraumaCase{"TieKeepsEarlier", {"S061"}, {"W2", "W1"}, "VA03C", "W2", "Procedure", "0"},
        TraumaCase{"RefinementRulesFail", {"S061", "C341"}, {"W4"}, "VA01A", "W4", "Procedure",
                   "0"},
        TraumaCase{"RefinementRulesPass", {"S061", "S321"}, {"W1", "W4"}, "VA05E", "W4",
                   "Procedure", "1"}),
    [](const ::testing::TestParamInfo<TraumaCase>& info) { return info.param.name; });
// clang-format on

TEST_F(MultipleTraumaGrouperTest, RankedProcedureWithoutTriggerKeepsTheDiagnosisRoute) {
  test_.data.lists["MTPH"]["W9"] = 9;
  DataRecord record = Record({"S061"}, {"W1", "W9"});
  EXPECT_TRUE(grouper_.Apply(record));
  EXPECT_EQ(record.ItemText("TraumaHRG"), "VA01A");
  EXPECT_EQ(record.ItemText("DomTraumaProcedure"), "W9");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "1");
}

TEST_F(MultipleTraumaGrouperTest, NoDiagnosesWritesNothing) {
  DataRecord record;
  EXPECT_FALSE(grouper_.Apply(record));
  EXPECT_TRUE(record.items.empty());
  EXPECT_FALSE(record.HasArray("Procedure"));
}

TEST(MultipleTraumaGrouper, PartlyBuiltWritesNothing) {
  testing::ComponentTestData test;
  test.Trigger("Core4", "ICD", "S061", "VA01A");
  test.CodeType("Core4", "OPCS");
  MultipleTraumaGrouper grouper;
  ReferenceResolver resolver(test.data);
  EXPECT_FALSE(grouper.Build(test.qualifiers, resolver));
  DataRecord record;
  record.arrays["Diagnosis"] = {"S061"};
  EXPECT_FALSE(grouper.Apply(record));
  EXPECT_TRUE(record.items.empty());
}

}  // namespace
}  // namespace veltra
