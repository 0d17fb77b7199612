#include "modes/apc/trimpoint_calculator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veltra {
namespace {

class TrimpointCalculatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_.trimpoints["AB01C"] = TrimpointRecord{"AB01C", 5, 10, 20};
    ReferenceResolver resolver(data_);
    ASSERT_TRUE(calculator_.Build(resolver));
  }

  ReferenceData data_;
  TrimpointCalculator calculator_;
};

struct TrimpointCase {
  const char* name;
  bool spellMode;
  std::optional<std::string> admissionMethod;  // nullopt: absent
  std::optional<std::string> duration;         // nullopt: absent
  const char* trimpoint;
  const char* excess;
};

class TrimpointCaseTest : public TrimpointCalculatorTest,
                          public ::testing::WithParamInterface<TrimpointCase> {};

TEST_P(TrimpointCaseTest, WritesTrimpointAndExcessBedDays) {
  const TrimpointCase& test = GetParam();
  DataRecord record;
  record.SetItem("HRG", "AB01C");
  if (test.admissionMethod) record.SetItem("ADMIMETH", *test.admissionMethod);
  if (test.duration) record.SetItem("EpiDur", *test.duration);
  EXPECT_TRUE(calculator_.Apply(record, test.spellMode));
  const char* trimpointItem = test.spellMode ? "SpellTrimpoint" : "Trimpoint";
  const char* excessItem = test.spellMode ? "SpellExcessBeddays" : "ExcessBeddays";
  EXPECT_EQ(record.ItemText(trimpointItem), test.trimpoint);
  EXPECT_EQ(record.ItemText(excessItem), test.excess);
  EXPECT_FALSE(record.HasItem(test.spellMode ? "Trimpoint" : "SpellTrimpoint"));
  EXPECT_EQ(record.HasItem("ADMIMETH"), test.spellMode || test.admissionMethod.has_value());
  EXPECT_EQ(record.HasItem("EpiDur"), test.duration.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimpointCaseTest,
    ::testing::Values(
        TrimpointCase{"EpisodeBeyondTrimpoint", false, "12", "8", "5", "3"},
        TrimpointCase{"EpisodeWithinTrimpoint", false, "12", "4", "5", "0"},
        TrimpointCase{"EpisodeWithoutDuration", false, std::nullopt, std::nullopt, "5", "0"},
        TrimpointCase{"EpisodeDurationWithoutNumber", false, std::nullopt, "x9", "5", "0"},
        TrimpointCase{"EpisodeDurationLeadingNumber", false, std::nullopt, " 7 days", "5", "2"},
        TrimpointCase{"SpellElectiveMethod", true, "12", "25", "10", "15"},
        TrimpointCase{"SpellMethod11", true, "11", "25", "10", "15"},
        TrimpointCase{"SpellMethod13", true, "13", "25", "10", "15"},
        TrimpointCase{"SpellEmergencyMethod", true, "21", "25", "20", "5"},
        TrimpointCase{"SpellEmptyMethod", true, "", "25", "20", "5"},
        TrimpointCase{"SpellAbsentMethod", true, std::nullopt, "25", "20", "5"},
        TrimpointCase{"SpellMethodInsideTheList", true, "2,1", "25", "10", "15"},
        TrimpointCase{"SpellZeroDuration", true, "21", "0", "20", "0"}),
    [](const ::testing::TestParamInfo<TrimpointCase>& info) { return info.param.name; });

TEST_F(TrimpointCalculatorTest, UnlistedHRGWritesNothing) {
  DataRecord record;
  record.SetItem("EpiDur", "30");
  EXPECT_TRUE(calculator_.Apply(record, false));
  EXPECT_TRUE(record.HasItem("HRG"));
  EXPECT_FALSE(record.HasItem("Trimpoint"));
  EXPECT_FALSE(record.HasItem("ExcessBeddays"));
  EXPECT_FALSE(record.HasItem("ADMIMETH"));
}

TEST_F(TrimpointCalculatorTest, ReplacesEarlierValues) {
  DataRecord record;
  record.SetItem("HRG", "AB01C");
  record.SetItem("EpiDur", "9");
  record.SetItem("Trimpoint", "99");
  record.SetItem("ExcessBeddays", "99");
  calculator_.Apply(record, false);
  EXPECT_EQ(record.ItemText("Trimpoint"), "5");
  EXPECT_EQ(record.ItemText("ExcessBeddays"), "4");
}

TEST(TrimpointCalculator, NegativeTrimpointWrittenWithSign) {
  ReferenceData data;
  data.trimpoints["AB01C"] = TrimpointRecord{"AB01C", -3, 0, 0};
  TrimpointCalculator calculator;
  ReferenceResolver resolver(data);
  calculator.Build(resolver);
  DataRecord record;
  record.SetItem("HRG", "AB01C");
  record.SetItem("EpiDur", "2");
  calculator.Apply(record, false);
  EXPECT_EQ(record.ItemText("Trimpoint"), "-3");
  EXPECT_EQ(record.ItemText("ExcessBeddays"), "5");
}

TEST(TrimpointCalculator, UnbuiltDoesNothing) {
  TrimpointCalculator calculator;
  DataRecord record;
  record.SetItem("HRG", "AB01C");
  EXPECT_FALSE(calculator.Apply(record, true));
  EXPECT_EQ(record.items.size(), 1u);
}

}  // namespace
}  // namespace veltra
