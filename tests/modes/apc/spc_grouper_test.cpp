#include "modes/apc/spc_grouper.h"

#include <gtest/gtest.h>

#include "rules/code_delete_logic.h"
#include "rules/rule_fixture.h"
#include "support/trigger_rows.h"

namespace veltra {
namespace {

using testing::RuleFixture;
using testing::ValuesOf;

class SPCGrouperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trigger("USPC1", "TRETSPEF", "315", "SPC1", pass);
    Trigger("USPC1", "TRETSPEF", "300", "UZ99", pass);
    Trigger("USPC1", "TRETSPEF", "316", "SPC6", fail);
    Trigger("USPC3", "SPC", "SPC3", "SPC3H", pass);
  }

  void Trigger(const char* stage, const char* codeType, const char* code, const char* hrg,
               const RuleSet* rules) {
    fixture.data.triggers[stage][codeType][code] =
        testing::StoreGroups(fixture.data, {{pass, {TriggerEntry{hrg, "", "", rules}}}});
  }
  bool Build() {
    ReferenceResolver resolver(fixture.data);
    return grouper.Build(fixture.qualifiers, resolver);
  }
  static Values Unbundled(const DataRecord& episode) {
    const Values* values = episode.FindArray("UnbundledHRG");
    return values ? *values : Values{};
  }

  RuleFixture fixture;
  const RuleSet* pass = fixture.SetRuleSet("Pass", {});
  const RuleSet* fail = fixture.SetRuleSet(
      "Fail", {RuleFixture::MakeRule(RuleType::kDataItemInList, "Diagnosis", nullptr)});
  SPCGrouper grouper;
};

TEST_F(SPCGrouperTest, SpecialtyThenFallbackWithTheDayCount) {
  ASSERT_TRUE(Build());
  struct Case {
    const char* specialty;  // null: absent
    const char* days;       // null: absent
    Values expected;
  } cases[] = {
      {"315", "5", ValuesOf({"SPC1*5"})},
      {"315", "05", ValuesOf({"SPC1*05"})},
      {"315", "0", ValuesOf({"SPC1*1"})},
      {"315", "", ValuesOf({"SPC1*1"})},
      {"315", nullptr, ValuesOf({"SPC1*1"})},
      {"300", "5", {}},                         // "UZ99": nothing, and no fallback
      {"316", "2", ValuesOf({"SPC3H*2"})},      // listed but no entry holds: fallback
      {"100", nullptr, ValuesOf({"SPC3H*1"})},  // not listed: fallback
      {nullptr, nullptr, ValuesOf({"SPC3H*1"})},
  };
  for (const Case& c : cases) {
    DataRecord episode;
    if (c.specialty) episode.SetItem("TRETSPEF", c.specialty);
    if (c.days) episode.SetItem("SPCDAYS", c.days);
    episode.SetItem("GateTriggerPos", "7");
    EXPECT_TRUE(grouper.Apply(episode));
    const char* what = c.specialty ? c.specialty : "absent";
    EXPECT_EQ(Unbundled(episode), c.expected) << what;
    EXPECT_TRUE(episode.HasItem("TRETSPEF")) << what;
    EXPECT_EQ(episode.ItemText("GateTriggerPos"), "7") << what;
    EXPECT_FALSE(episode.HasItem("GateTriggerField")) << what;
  }
}

TEST_F(SPCGrouperTest, AnErrorGroupFromTheFallbackAppendsNothing) {
  Trigger("USPC3", "SPC", "SPC3", "UZ99", pass);
  ASSERT_TRUE(Build());
  DataRecord episode;
  episode.SetItem("TRETSPEF", "100");
  EXPECT_TRUE(grouper.Apply(episode));
  EXPECT_FALSE(episode.HasArray("UnbundledHRG"));

  fixture.data.triggers["USPC3"]["SPC"].erase("SPC3");
  EXPECT_TRUE(grouper.Apply(episode));
  EXPECT_FALSE(episode.HasArray("UnbundledHRG"));
}

TEST_F(SPCGrouperTest, BuildNeedsBothStages) {
  DataRecord episode;
  EXPECT_FALSE(grouper.Apply(episode));
  EXPECT_TRUE(episode.items.empty());

  fixture.data.triggers["USPC3"].erase("SPC");
  EXPECT_FALSE(Build());
  EXPECT_FALSE(grouper.Apply(episode));
  Trigger("USPC3", "SPC", "SPC3", "SPC3H", pass);
  fixture.data.triggers.erase("USPC1");
  EXPECT_FALSE(Build());
  Trigger("USPC1", "TRETSPEF", "315", "SPC1", pass);
  EXPECT_TRUE(Build());
}

}  // namespace
}  // namespace veltra
