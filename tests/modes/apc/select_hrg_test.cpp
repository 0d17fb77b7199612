#include "modes/apc/select_hrg.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace veltra {
namespace {

struct SelectionCase {
  const char* name;
  std::map<std::string, std::string> items;
  bool hasError;
  const char* hrg;
  const char* flag;  // "" when no flag is written
};

class SelectHRGTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectHRGTest, TakesTheFirstUsableCandidate) {
  const SelectionCase& test = GetParam();
  DataRecord record;
  for (const auto& [name, value] : test.items) record.SetItem(name, value);
  if (test.hasError) record.AddError(ErrorEntry::Value("SEX", "X", ErrorCode::kInvalid));
  EXPECT_TRUE(SelectHRG(record));
  EXPECT_EQ(record.ItemText("HRG"), test.hrg);
  EXPECT_EQ(record.ItemText("GroupingMethodFlag"), test.flag);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectHRGTest,
    ::testing::Values(
        SelectionCase{"TraumaBeatsProcedure", {{"TraumaHRG", "VA01A"}, {"ProcHRG", "AB01C"}},
                      false, "VA01A", "M"},
        SelectionCase{"BurnBeatsProcedure", {{"BurnHRG", "JB01A"}, {"ProcHRG", "AB01C"}}, false,
                      "JB01A", "B"},
        SelectionCase{"ProcedureBeatsException", {{"ProcHRG", "AB01C"}, {"ExceptHRG", "WH01Z"}},
                      false, "AB01C", "P"},
        SelectionCase{"ExceptionBeatsDiagnosis", {{"ExceptHRG", "WH01Z"}, {"DiagHRG", "DZ10A"}},
                      false, "WH01Z", "G"},
        SelectionCase{"DiagnosisAlone", {{"DiagHRG", "DZ10A"}}, false, "DZ10A", "D"},
        SelectionCase{"EmptyCandidatesPassedOver", {{"TraumaHRG", ""}, {"DiagHRG", "DZ10A"}}, false,
                      "DZ10A", "D"},
        SelectionCase{"ErrorGroupDiagnosisStopsProcedure",
                      {{"ProcHRG", "AB01C"}, {"DiagHRG", "UZ02Z"}}, false, "UZ01Z", "U"},
        SelectionCase{"ErrorGroupBurnStopsDiagnosis", {{"BurnHRG", "UZ15Z"}, {"DiagHRG", "DZ10A"}},
                      false, "UZ01Z", "U"},
        SelectionCase{"NoCandidate", {}, false, "UZ01Z", "U"},
        SelectionCase{"ErrorsKeepAnExistingHRG", {{"HRG", "XX01A"}, {"DiagHRG", "DZ10A"}}, true,
                      "XX01A", ""},
        SelectionCase{"ErrorsWithoutHRG", {{"DiagHRG", "DZ10A"}}, true, "UZ01Z", "U"},
        SelectionCase{"ErrorGroupKeepsAnExistingHRG", {{"HRG", "XX01A"}, {"DiagHRG", "UZ01Z"}},
                      false, "XX01A", ""},
        SelectionCase{"EmptyExistingHRGReplaced", {{"HRG", ""}}, false, "UZ01Z", "U"},
        SelectionCase{"CandidateReplacesExistingHRG", {{"HRG", "XX01A"}, {"ProcHRG", "AB01C"}},
                      false, "AB01C", "P"}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });
// clang-format on

TEST(SelectHRG, CreatesNoCandidateItems) {
  DataRecord record;
  record.SetItem("ProcHRG", "AB01C");
  SelectHRG(record);
  for (const char* name : {"TraumaHRG", "BurnHRG", "ExceptHRG", "DiagHRG"}) {
    EXPECT_FALSE(record.HasItem(name)) << name;
  }
}

}  // namespace
}  // namespace veltra
