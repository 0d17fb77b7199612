// Records, the field type table, error entries and the shared text helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "records/data_record.h"
#include "records/error_entry.h"
#include "records/field_types.h"
#include "records/item_text.h"
#include "records/spell_record.h"

namespace veltra {
namespace {

TEST(FieldTypes, KnownNamesAndCase) {
  EXPECT_EQ(FieldTypeOf("Diagnosis"), FieldType::kMulti);
  EXPECT_EQ(FieldTypeOf("Age"), FieldType::kSingle);
  EXPECT_EQ(FieldTypeOf("ADMIMETH"), FieldType::kSingle);
  EXPECT_EQ(FieldTypeOf("SpellEpiDurValue"), FieldType::kSingle);
  EXPECT_EQ(FieldTypeOf("BP"), FieldType::kMulti);
  EXPECT_EQ(FieldTypeOf("Errors"), FieldType::kNotListed);
  EXPECT_EQ(FieldTypeOf("diagnosis"), FieldType::kNotListed);
}

TEST(DataRecord, SubscriptCreatesLookupDoesNot) {
  DataRecord record;
  EXPECT_EQ(record.FindItem("HIV"), nullptr);
  EXPECT_EQ(record.ItemText("HIV"), "");
  EXPECT_FALSE(record.HasItem("HIV"));
  EXPECT_EQ(record.Item("HIV"), "");
  EXPECT_TRUE(record.HasItem("HIV"));
  EXPECT_TRUE(record.InsertItem("PBC", "A"));
  EXPECT_FALSE(record.InsertItem("PBC", "B"));
  EXPECT_EQ(record.ItemText("PBC"), "A");
  record.SetItem("PBC", "C");
  EXPECT_EQ(record.ItemText("PBC"), "C");
  EXPECT_FALSE(record.HasArray("Diagnosis"));
  record.Append("Diagnosis", "A01");
  EXPECT_EQ(*record.FindArray("Diagnosis"), Values{"A01"});
}

TEST(SpellRecord, StartsReportingThroughItself) {
  SpellRecord spell;
  EXPECT_EQ(spell.reportingRecord, &spell);
  EXPECT_FALSE(spell.success);
  EXPECT_TRUE(spell.episodes.empty());
}

TEST(ErrorEntry, ThreeForms) {
  ErrorEntry message = ErrorEntry::Message("PLUGIN", "broken");
  EXPECT_EQ(message.code, 1);
  EXPECT_EQ(message.text, "broken");
  EXPECT_EQ(message.index, "");
  ErrorEntry value = ErrorEntry::Value("SEX", "9", error_code::kInvalid);
  EXPECT_EQ(value.index, "");
  EXPECT_EQ(value.section, 0);
  ErrorEntry indexed = ErrorEntry::Indexed("Diagnosis", "", 0, error_code::kBlank);
  EXPECT_EQ(indexed.index, "0");
  EXPECT_EQ(ErrorMessage(error_code::kUZ13), "UZ13 - ACC grouping error");
  EXPECT_EQ(ErrorMessage(99), "");
  EXPECT_EQ(SectionName(0), "episode");
  EXPECT_EQ(SectionName(1), "spell");
}

TEST(ItemText, NumbersReadLikeAtoi) {
  struct Case {
    const char* text;
    int32_t value;
    bool parses;
  };
  const Case cases[] = {
      {"42", 42, true},        {"  -7x", -7, true},   {"+3", 3, true},
      {"", 0, false},          {"abc", 0, false},     {"- 5", 0, false},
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

TEST(ItemText, UpperCasingTouchesOnlyAsciiLetters) {
  std::string text = "abz09\xe9-q";
  UpperCaseAscii(text);
  EXPECT_EQ(text, "ABZ09\xe9-Q");
}

TEST(ItemText, DatesAndDayDifferences) {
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
