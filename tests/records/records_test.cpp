// Records and error entries.
#include <gtest/gtest.h>

#include "records/data_record.h"
#include "records/error_entry.h"
#include "records/spell_record.h"

namespace veltra {
namespace {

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

}  // namespace
}  // namespace veltra
