// Records and error entries.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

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

// Clearing keeps small storage only: a large spell leaves no more than a bounded room behind.
TEST(SpellRecord, ClearingKeepsABoundedRoom) {
  SpellRecord spell;
  spell.episodes.resize(1000);
  for (DataRecord& episode : spell.episodes) episode.Item("Id") = "1";
  DataRecord& first = spell.episodes.front();
  for (int i = 0; i < 1000; ++i) {
    first.Array("Diagnosis").emplace_back("A01");
    first.AddError(ErrorEntry::Message("X", "y"));
  }
  first.Item("PDiag").assign(1000, 'x');
  first.Item("SDiag") = "A01";
  spell.procedureSources.resize(100000);
  spell.reportingRecord = &spell.episodes.back();

  spell.Clear(100);
  EXPECT_EQ(spell.episodes.size(), 100u);
  EXPECT_LE(spell.episodes.capacity(), 400u);
  EXPECT_EQ(spell.reportingRecord, &spell);
  EXPECT_TRUE(spell.procedureSources.empty());
  EXPECT_LT(spell.procedureSources.capacity(), 100000u);
  DataRecord& cleared = spell.episodes.front();
  EXPECT_TRUE(cleared.items.empty());
  EXPECT_TRUE(cleared.arrays.empty());
  EXPECT_TRUE(cleared.errors.empty());
  EXPECT_LE(cleared.errors.capacity(), DataRecord::kKeptErrors);
  EXPECT_LE(cleared.Array("Diagnosis").capacity(), ArrayMap::kKeptCapacity);
  EXPECT_LE(cleared.Item("PDiag").capacity(), ItemMap::kKeptCapacity);
  EXPECT_EQ(cleared.Item("SDiag"), "");
}

TEST(ErrorEntry, ThreeForms) {
  ErrorEntry message = ErrorEntry::Message("PLUGIN", "broken");
  EXPECT_EQ(message.code, ErrorCode::kMessage);
  EXPECT_EQ(message.text, "broken");
  EXPECT_EQ(message.index, "");
  ErrorEntry value = ErrorEntry::Value("SEX", "9", ErrorCode::kInvalid);
  EXPECT_EQ(value.index, "");
  EXPECT_EQ(value.section, 0);
  ErrorEntry indexed = ErrorEntry::Indexed("Diagnosis", "", 0, ErrorCode::kBlank);
  EXPECT_EQ(indexed.index, "0");
  EXPECT_EQ(ErrorMessage(ErrorCode::kUZ13), "UZ13 - ACC grouping error");
  EXPECT_EQ(ErrorMessage(static_cast<ErrorCode>(99)), "");
  EXPECT_EQ(SectionName(0), "episode");
  EXPECT_EQ(SectionName(1), "spell");
}

// Each error text of the reference data names its catalogue code, and only when the caller reports
// that code.
TEST(ErrorEntry, ReportedErrorCodes) {
  struct Case {
    const char* text;
    std::initializer_list<ErrorCode> reported;
    ErrorCode expected;
  };
  const Case cases[] = {
      {"UZ05", {ErrorCode::kUZ05, ErrorCode::kUZ06}, ErrorCode::kUZ05},
      {"UZ06", {ErrorCode::kUZ05, ErrorCode::kUZ06}, ErrorCode::kUZ06},
      {"UZ07", {ErrorCode::kUZ05, ErrorCode::kUZ06}, ErrorCode::kNone},
      {"UZ11", {ErrorCode::kUZ05, ErrorCode::kUZ06}, ErrorCode::kNone},
      {"UZ21", {ErrorCode::kUZ11, ErrorCode::kUZ21}, ErrorCode::kUZ21},
      {"UZ13", {ErrorCode::kUZ13}, ErrorCode::kUZ13},
      {"uz13", {ErrorCode::kUZ13}, ErrorCode::kNone},
      {"UZ13 ", {ErrorCode::kUZ13}, ErrorCode::kNone},
      {"", {ErrorCode::kNone, ErrorCode::kBlank}, ErrorCode::kNone},
      {"is blank", {ErrorCode::kBlank}, ErrorCode::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportedErrorCode(c.text, c.reported), c.expected) << c.text;
  }
  for (ErrorCode code : {ErrorCode::kUZ01, ErrorCode::kUZ02, ErrorCode::kUZ03, ErrorCode::kUZ04,
                         ErrorCode::kUZ05, ErrorCode::kUZ06, ErrorCode::kUZ11, ErrorCode::kUZ13,
                         ErrorCode::kUZ14, ErrorCode::kUZ15, ErrorCode::kUZ21}) {
    const std::string text(ErrorMessage(code).substr(0, 4));
    EXPECT_EQ(ReportedErrorCode(text, {code}), code) << text;
  }
}

}  // namespace
}  // namespace veltra
