#include "rules/combination_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule_fixture.h"

namespace veltra {
namespace {

using testing::RecordWith;
using testing::RuleFixture;
using testing::ValuesOf;

class CombinationLogicTest : public ::testing::Test {
 protected:
  CombinationLogicTest() {
    ReferenceResolver resolver(fixture.data);
    EXPECT_TRUE(deleter.Build(resolver));
    EXPECT_TRUE(combinations.Build(deleter, fixture.qualifiers, resolver));
  }

  void Combine(const char* code,
               std::initializer_list<std::pair<const char*, const RuleSet*>> entries) {
    for (const auto& [combined, rules] : entries) {
      fixture.data.combinations[code].push_back({combined, "", "", rules});
    }
  }

  RuleFixture fixture;
  CodeDeleteLogic deleter;
  CombinationLogic combinations;
  const RuleSet* always = fixture.SetRuleSet("Always", {});
};

TEST_F(CombinationLogicTest, CombinesEachCodeInTurn) {
  const ListMap* b = fixture.SetList("B", {{"B", 1}});
  const ListMap* x = fixture.SetList("X", {{"X", 1}});
  const ListMap* nothing = fixture.SetList("Nothing", {});
  const RuleSet* nextIsB = fixture.SetRuleSet(
      "NextIsB", {RuleFixture::MakeRule(RuleType::kNextDataItemInList, "Procedure", b)});
  const RuleSet* firstIsX = fixture.SetRuleSet(
      "FirstIsX", {RuleFixture::MakeRule(RuleType::kDataItemInList, "Procedure", x, 1, 1)});
  const ListMap* fb = fixture.SetList("FB", {{"F", 1}, {"B", 1}});
  const RuleSet* fOrB = fixture.SetRuleSet(
      "FOrB", {RuleFixture::MakeRule(RuleType::kDataItemInList, "Procedure", fb)});
  const RuleSet* never = fixture.SetRuleSet(
      "Never", {RuleFixture::MakeRule(RuleType::kDataItemInList, "Procedure", nothing)});
  const RuleSet* siteAfter = fixture.SetRuleSet(
      "SiteAfter",
      {RuleFixture::MakeRule(RuleType::kDataItemInList, "Procedure", fixture.List("Site"), 1, 99)});
  Combine("A", {{"X", always}});
  Combine("C", {{"CB", nextIsB}});
  Combine("D", {{"DX", firstIsX}});
  Combine("E", {{"E1", nullptr}, {"E2", never}, {"E3", always}});
  Combine("F", {{"FB", fOrB}});
  Combine("G", {{"GZ", siteAfter}});
  Combine("X", {{"XX", always}});
  struct Case {
    const char* what;
    Values before;
    Values after;
  } cases[] = {
      {"an empty rule set always combines, blanking nothing", ValuesOf({"A", "Q"}),
       ValuesOf({"X", "Q"})},
      {"the code after a combination is examined on its own", ValuesOf({"A", "A"}),
       ValuesOf({"X", "X"})},
      {"the covered code is blanked", ValuesOf({"C", "B", "Q"}), ValuesOf({"CB", "", "Q"})},
      {"the gate position is the combining code", ValuesOf({"B", "C", "Q", "B"}),
       ValuesOf({"B", "C", "Q", "B"})},
      {"rules see a value replaced earlier", ValuesOf({"A", "D"}), ValuesOf({"", "DX"})},
      {"absent and failing entries are passed over", ValuesOf({"E"}), ValuesOf({"E3"})},
      {"the combining code itself covered", ValuesOf({"F", "B", "Q"}), ValuesOf({"FB", "", "Q"})},
      {"no qualifier cover", ValuesOf({"G", "Z1", "Y1", "Z2"}), ValuesOf({"GZ", "", "Y1", ""})},
      {"codes without entries stay", ValuesOf({"Q", "", "R"}), ValuesOf({"Q", "", "R"})},
  };
  for (const Case& c : cases) {
    DataRecord record;
    record.Array("Procedure") = c.before;
    EXPECT_TRUE(combinations.ApplyCombinations(record)) << c.what;
    EXPECT_EQ(*record.FindArray("Procedure"), c.after) << c.what;
    EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure") << c.what;
  }
}

TEST_F(CombinationLogicTest, GateItemsAndAbsentProcedures) {
  Combine("A", {{"X", always}});
  DataRecord record = RecordWith("Procedure", {"Q", "A", "R"});
  combinations.ApplyCombinations(record);
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "1");

  DataRecord empty;
  EXPECT_TRUE(combinations.ApplyCombinations(empty));
  ASSERT_TRUE(empty.HasArray("Procedure"));
  EXPECT_TRUE(empty.FindArray("Procedure")->empty());
  EXPECT_EQ(empty.ItemText("GateTriggerField"), "Procedure");
  EXPECT_FALSE(empty.HasItem("GateTriggerPos"));
}

TEST(CombinationLogicInitTest, WithoutTheListsNothingIsCombined) {
  RuleFixture fixture;
  ReferenceData bare;
  fixture.data.combinations["A"].push_back({"X", "", "", fixture.SetRuleSet("Always", {})});
  bare.combinations = fixture.data.combinations;
  CodeDeleteLogic deleter;
  CombinationLogic combinations;
  ReferenceResolver resolver(bare);
  EXPECT_FALSE(combinations.Build(deleter, fixture.qualifiers, resolver));
  EXPECT_EQ(resolver.problem(), "no \"Site\" list");
  DataRecord record = RecordWith("Procedure", {"A"});
  EXPECT_FALSE(combinations.ApplyCombinations(record));
  EXPECT_EQ(*record.FindArray("Procedure"), ValuesOf({"A"}));
  EXPECT_TRUE(record.items.empty());
}

}  // namespace
}  // namespace veltra
