// The shared text helpers: numbers read like atoi, upper-casing, dates.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "util/text.h"

namespace veltra {
namespace {

TEST(Text, NumbersReadLikeAtoi) {
  struct Case {
    const char* text;
    int32_t value;
    bool parses;
  };
  const Case cases[] = {
      {"42", 42, true},
      {"  -7x", -7, true},
      {"+3", 3, true},
      {"", 0, false},
      {"abc", 0, false},
      {"- 5", 0, false},
      {"2147483647", std::numeric_limits<int32_t>::max(), true},
      {"2147483648", std::numeric_limits<int32_t>::max(), false},
      {"-2147483649", std::numeric_limits<int32_t>::min(), false},
      {"99999999999999999999", std::numeric_limits<int32_t>::max(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadInt(c.text), c.value) << c.text;
    EXPECT_EQ(ParseLeadingInt(c.text).has_value(), c.parses) << c.text;
  }
  EXPECT_EQ(WrapAdd(std::numeric_limits<int32_t>::max(), 1), std::numeric_limits<int32_t>::min());
}

TEST(Text, UpperCasingTouchesOnlyAsciiLetters) {
  std::string text = "abz09\xe9-q";
  UpperCaseAscii(text);
  EXPECT_EQ(text, "ABZ09\xe9-Q");
}

TEST(Text, DatesAndDayDifferences) {
  EXPECT_EQ(DayDifference("20170401", "20170401"), 0);
  EXPECT_EQ(DayDifference("20170331", "20170401"), 1);
  EXPECT_EQ(DayDifference("20160228", "20160301"), 2);
  EXPECT_EQ(DayDifference("20170228", "20170301"), 1);
  EXPECT_EQ(DayDifference("20170402", "20170401"), -1);
  EXPECT_EQ(DayDifference("20170230", "20170401"), -1);
  EXPECT_EQ(DayDifference("20170431", "20170501"), -1);
  EXPECT_EQ(DayDifference("2017-04-01", "2017-04-05"), 0);
  EXPECT_EQ(DayDifference("2017ab01", "20170401"), 0);
  EXPECT_TRUE(IsValidDateText("20000229"));
  EXPECT_FALSE(IsValidDateText("19000229"));
  EXPECT_FALSE(IsValidDateText("15821231"));
  EXPECT_FALSE(IsValidDateText("50000101"));
  EXPECT_FALSE(IsValidDateText("2017041"));
}

}  // namespace
}  // namespace veltra
