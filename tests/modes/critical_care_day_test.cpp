// The day helpers of the paediatric and neonatal methods: each of a day's two dates is blank,
// invalid or valid on its own, and checking creates no item.
#include "modes/critical_care_day.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltra {
namespace {

std::vector<std::string> ErrorTexts(const DataRecord& day) {
  std::vector<std::string> texts;
  for (const ErrorEntry& error : day.errors) {
    texts.push_back(error.field + "|" + std::string(ErrorMessage(error.code)) + "|" + error.text);
  }
  return texts;
}

TEST(CriticalCareDay, EachDateIsCheckedOnItsOwn) {
  const char* const kAbsent = nullptr;
  struct Case {
    const char* ccDate;  // null: absent
    const char* dischargeDate;
    bool valid;
    std::vector<std::string> errors;
  } cases[] = {
      {"20170401", "20170402", true, {}},
      {"20170402", "20170401", true, {}},  // their order is not this check's concern
      {kAbsent, "20170401", false, {"CCDate|is blank|"}},
      {"", "20170401", false, {"CCDate|is blank|"}},
      {"20170230", "20170401", false, {"CCDate|is invalid|20170230"}},
      {"20170401", "2017041", false, {"DISDATE|is invalid|2017041"}},
      {kAbsent, kAbsent, false, {"CCDate|is blank|", "DISDATE|is blank|"}},
      {"x", "", false, {"CCDate|is invalid|x", "DISDATE|is blank|"}},
  };
  for (const Case& c : cases) {
    DataRecord day;
    if (c.ccDate != kAbsent) day.SetItem("CCDate", c.ccDate);
    if (c.dischargeDate != kAbsent) day.SetItem("DISDATE", c.dischargeDate);
    const std::size_t itemsBefore = day.items.size();
    EXPECT_EQ(CheckDayDates(day), c.valid) << (c.ccDate ? c.ccDate : "absent");
    EXPECT_EQ(ErrorTexts(day), c.errors) << (c.ccDate ? c.ccDate : "absent");
    EXPECT_EQ(day.items.size(), itemsBefore) << "checking creates no item";
  }
}

TEST(CriticalCareDay, HoldsCodeComparesWholeCodes) {
  const Values codes = {"01", "", "13"};
  EXPECT_TRUE(HoldsCode(codes, "13"));
  EXPECT_TRUE(HoldsCode(codes, ""));
  EXPECT_FALSE(HoldsCode(codes, "1"));
  EXPECT_FALSE(HoldsCode(codes, "013"));
  EXPECT_FALSE(HoldsCode({}, "01"));
}

}  // namespace
}  // namespace veltra
