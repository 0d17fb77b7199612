#include "modes/apc/diagnosis_grouper.h"

#include <gtest/gtest.h>

#include "support/component_test_data.h"

namespace veltra {
namespace {

class DiagnosisGrouperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ListMap* males = test_.List("Males", {{"1", 0}});
    test_.Trigger("Core1", "ICD", "C341", "DZ17A", "", test_.ItemIn("SEX", males));
    test_.Trigger("Core1", "ICD", "C341", "DZ17B");
    for (const char* code : {"UZ01", "UZ02", "UZ03", "UZ04", "UZ15", "UZ99"}) {
      test_.Trigger("Core1", "ICD", std::string("R") + code, "UZ01Z", code);
    }
    test_.Trigger("Core1", "ICD", "S000", "WA01Z", "UZ01");
    ReferenceResolver resolver(test_.data);
    ASSERT_TRUE(grouper_.Build(test_.qualifiers, resolver));
  }

  static DataRecord WithDiagnoses(Values diagnoses) {
    DataRecord record;
    record.arrays["Diagnosis"] = std::move(diagnoses);
    return record;
  }

  testing::ComponentTestData test_;
  DiagnosisGrouper grouper_;
};

TEST_F(DiagnosisGrouperTest, FirstPassingEntryGivesTheDiagnosisHRG) {
  DataRecord male = WithDiagnoses({"C341", "R11"});
  male.SetItem("SEX", "1");
  DataRecord female = WithDiagnoses({"C341"});
  female.SetItem("SEX", "2");
  EXPECT_TRUE(grouper_.Apply(male));
  EXPECT_TRUE(grouper_.Apply(female));
  EXPECT_EQ(male.ItemText("DiagHRG"), "DZ17A");
  EXPECT_EQ(female.ItemText("DiagHRG"), "DZ17B");
  EXPECT_FALSE(male.HasItem("HRG_ERROR"));
  EXPECT_TRUE(male.errors.empty());
  EXPECT_FALSE(male.HasItem("HRG"));
}

TEST_F(DiagnosisGrouperTest, UnknownPrimaryStillSetsTheGateItems) {
  DataRecord record = WithDiagnoses({"Q999", "C341"});
  record.SetItem("GateTriggerPos", "4");
  EXPECT_TRUE(grouper_.Apply(record));
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Diagnosis");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "0");
  EXPECT_FALSE(record.HasItem("DiagHRG"));
}

TEST_F(DiagnosisGrouperTest, ExistingDiagnosisHRGIsKept) {
  DataRecord record = WithDiagnoses({"C341"});
  record.SetItem("DiagHRG", "XX99Z");
  grouper_.Apply(record);
  EXPECT_EQ(record.ItemText("DiagHRG"), "XX99Z");
}

struct ErrorGroupCase {
  const char* primary;
  ErrorCode code;  // kNone: no error entry
};

class DiagnosisErrorGroupTest : public DiagnosisGrouperTest,
                                public ::testing::WithParamInterface<ErrorGroupCase> {};

TEST_P(DiagnosisErrorGroupTest, ReportsTheErrorGroupOnThePrimary) {
  DataRecord record = WithDiagnoses({GetParam().primary, "C341"});
  EXPECT_TRUE(grouper_.Apply(record));
  EXPECT_EQ(record.ItemText("DiagHRG"), "UZ01Z");
  EXPECT_EQ(record.ItemText("HRG_ERROR"), std::string(GetParam().primary).substr(1));
  if (GetParam().code == ErrorCode::kNone) {
    EXPECT_TRUE(record.errors.empty());
    return;
  }
  ASSERT_EQ(record.errors.size(), 1u);
  const ErrorEntry& error = record.errors[0];
  EXPECT_EQ(error.field, "Diagnosis");
  EXPECT_EQ(error.text, GetParam().primary);
  EXPECT_EQ(error.index, "0");
  EXPECT_EQ(error.code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiagnosisErrorGroupTest,
                         ::testing::Values(ErrorGroupCase{"RUZ01", ErrorCode::kUZ01},
                                           ErrorGroupCase{"RUZ02", ErrorCode::kUZ02},
                                           ErrorGroupCase{"RUZ03", ErrorCode::kUZ03},
                                           ErrorGroupCase{"RUZ04", ErrorCode::kUZ04},
                                           ErrorGroupCase{"RUZ15", ErrorCode::kUZ15},
                                           ErrorGroupCase{"RUZ99", ErrorCode::kNone}));

TEST_F(DiagnosisGrouperTest, ErrorCodeCountsOnlyWithAnErrorGroupHRG) {
  DataRecord record = WithDiagnoses({"S000"});
  grouper_.Apply(record);
  EXPECT_EQ(record.ItemText("DiagHRG"), "WA01Z");
  EXPECT_FALSE(record.HasItem("HRG_ERROR"));
  EXPECT_TRUE(record.errors.empty());
}

TEST_F(DiagnosisGrouperTest, NoDiagnosesWritesOnlyTheEmptyList) {
  DataRecord record;
  EXPECT_FALSE(grouper_.Apply(record));
  EXPECT_TRUE(record.HasArray("Diagnosis"));
  EXPECT_TRUE(record.items.empty());
}

TEST(DiagnosisGrouper, UnbuiltWritesNothing) {
  testing::ComponentTestData test;
  DiagnosisGrouper grouper;
  ReferenceResolver resolver(test.data);
  EXPECT_FALSE(grouper.Build(test.qualifiers, resolver));
  DataRecord record;
  record.arrays["Diagnosis"] = {"C341"};
  EXPECT_FALSE(grouper.Apply(record));
  EXPECT_TRUE(record.items.empty());
  EXPECT_FALSE(DiagnosisGrouper().Apply(record));
}

}  // namespace
}  // namespace veltra
