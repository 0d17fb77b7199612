#include "rules/burn_logic.h"

#include <gtest/gtest.h>

#include "rule_fixture.h"
#include "support/trigger_rows.h"

namespace veltra {
namespace {

using testing::RuleFixture;
using testing::StoreGroups;

class BurnLogicTest : public ::testing::Test {
 protected:
  TriggerGroups& Burns() { return fixture.data.triggers["Core7"]["Default"]["0"]; }
  CodeMap& Refinements() { return fixture.data.triggers["Core3"]["HRG6"]; }

  RuleFixture fixture;
  const RuleSet* pass = fixture.SetRuleSet("Pass", {});
  const RuleSet* fail = fixture.SetRuleSet(
      "Fail", {RuleFixture::MakeRule(RuleType::kDataItemInList, "Diagnosis", nullptr)});
};

TEST_F(BurnLogicTest, BurnHrgAndTheUz15Error) {
  struct Case {
    const char* what;
    const RuleSet* burnRules;
    TriggerEntry burn;  // hrg, errorCode, detail
    const RuleSet* refineRules;
    const char* burnHrg;  // null: no "BurnHRG"
    bool uz15;
  } cases[] = {
      {"no burn trigger matches", fail, {"JA01A", "", "D1"}, pass, nullptr, false},
      {"error group with UZ15", pass, {"UZ15Z", "UZ15", "D1"}, pass, "UZ15Z", true},
      {"error group with a longer error code",
       pass,
       {"UZ15Z", "UZ15X", "D1"},
       pass,
       "UZ15Z",
       false},
      {"error group without an error code", pass, {"UZ99Z", "", "D1"}, pass, "UZ99Z", false},
      {"UZ15 on an ordinary HRG", pass, {"JA01A", "UZ15", "D9"}, pass, "JA01A", false},
      {"detail without refinement", pass, {"JA01A", "", "D9"}, pass, "JA01A", false},
      {"refinement fails", pass, {"JA01A", "", "D1"}, fail, "JA01A", false},
      {"refinement matches", pass, {"JA01A", "", "D1"}, pass, "JA09Z", false},
      {"empty HRG is refined", pass, {"", "", "D1"}, pass, "JA09Z", false},
  };
  for (const Case& c : cases) {
    TriggerEntry burn = c.burn;
    burn.rules = c.burnRules;
    Burns() = StoreGroups(fixture.data, {{pass, {burn}}});
    Refinements() = {};
    Refinements()["D1"] = StoreGroups(fixture.data, {{pass, {{"JA09Z", "", "", c.refineRules}}}});
    BurnLogic burns;
    ReferenceResolver resolver(fixture.data);
    ASSERT_TRUE(burns.Build(fixture.qualifiers, resolver));

    DataRecord record;
    record.Array("Diagnosis") = {"T30"};
    EXPECT_TRUE(burns.EvaluateBurn(record)) << c.what;
    const std::string* burnHrg = record.FindItem("BurnHRG");
    ASSERT_EQ(burnHrg != nullptr, c.burnHrg != nullptr) << c.what;
    if (burnHrg) {
      EXPECT_EQ(*burnHrg, c.burnHrg) << c.what;
    }
    ASSERT_EQ(record.errors.size(), c.uz15 ? 1u : 0u) << c.what;
    if (c.uz15) {
      const ErrorEntry& error = record.errors[0];
      EXPECT_EQ(error.field, "Diagnosis");
      EXPECT_EQ(error.text, "");
      EXPECT_EQ(error.index, "");
      EXPECT_EQ(error.code, ErrorCode::kUZ15);
    }
    EXPECT_FALSE(record.HasItem("GateTriggerField")) << c.what;
  }
}

TEST_F(BurnLogicTest, InitNeedsEveryTable) {
  struct Case {
    const char* what;
    const char* stage7;
    const char* type7;
    const char* code7;
    const char* stage3;
    const char* type3;
    bool expected;
  } cases[] = {
      {"all present", "Core7", "Default", "0", "Core3", "HRG6", true},
      {"no Core7", "Core8", "Default", "0", "Core3", "HRG6", false},
      {"no Default", "Core7", "ICD", "0", "Core3", "HRG6", false},
      {"no code 0", "Core7", "Default", "1", "Core3", "HRG6", false},
      {"no Core3", "Core7", "Default", "0", "Core4", "HRG6", false},
      {"no HRG6", "Core7", "Default", "0", "Core3", "HRG4", false},
  };
  for (const Case& c : cases) {
    ReferenceData data;
    data.triggers[c.stage7][c.type7][c.code7] =
        StoreGroups(data, {{pass, {{"JA01A", "", "", pass}}}});
    data.triggers[c.stage3][c.type3];
    BurnLogic burns;
    ReferenceResolver resolver(data);
    EXPECT_EQ(burns.Build(fixture.qualifiers, resolver), c.expected) << c.what;
    DataRecord record;
    burns.EvaluateBurn(record);
    EXPECT_EQ(record.HasItem("BurnHRG"), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace veltra
