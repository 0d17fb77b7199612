#include "modes/apc/diagnosis_cc.h"

#include <gtest/gtest.h>

namespace veltra {
namespace {

struct NearRepeatCase {
  const char* name;
  Values diagnoses;
  Values expected;
};

class DiagnosisCCTest : public ::testing::TestWithParam<NearRepeatCase> {};

TEST_P(DiagnosisCCTest, LeavesOutNearRepeatsOfThePrimary) {
  DataRecord record;
  record.arrays["Diagnosis"] = GetParam().diagnoses;
  EXPECT_TRUE(AssignDiagnosisCC(record));
  EXPECT_EQ(record.arrays.at("DiagnosisCC"), GetParam().expected);
  EXPECT_EQ(record.arrays.at("Diagnosis"), GetParam().diagnoses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosisCCTest,
    ::testing::Values(
        NearRepeatCase{"NinesAndRepeatsGo",
                       {"A011", "A019", "A011", "A012", "A01", "B200"},
                       {"A011", "A012", "A01", "B200"}},
        NearRepeatCase{"PrimaryAlwaysKept", {"A019"}, {"A019"}},
        NearRepeatCase{"LongerRepeatOfRemainder", {"A0112", "A0112", "A011"}, {"A0112", "A011"}},
        NearRepeatCase{"OtherCategoryKept", {"A011", "B019", "A02"}, {"A011", "B019", "A02"}},
        NearRepeatCase{"ShortPrimaryComparesNothingToFourthOn", {"A0", "A009"}, {"A0", "A009"}},
        NearRepeatCase{"ThreeCharacterPrimary", {"A01", "A019", "A01X"}, {"A01", "A01X"}},
        NearRepeatCase{"EmptyValuesKept", {"A011", "", "A011"}, {"A011", ""}},
        NearRepeatCase{"NoDiagnoses", {}, {}}),
    [](const ::testing::TestParamInfo<NearRepeatCase>& info) { return info.param.name; });

TEST(DiagnosisCC, CreatesBothItemsAndAppendsToAnExistingList) {
  DataRecord empty;
  AssignDiagnosisCC(empty);
  EXPECT_TRUE(empty.HasArray("Diagnosis"));
  EXPECT_TRUE(empty.HasArray("DiagnosisCC"));

  DataRecord record;
  record.arrays["Diagnosis"] = {"C341", "C349"};
  record.arrays["DiagnosisCC"] = {"Z000"};
  AssignDiagnosisCC(record);
  EXPECT_EQ(record.arrays.at("DiagnosisCC"), (Values{"Z000", "C341"}));
}

}  // namespace
}  // namespace veltra
