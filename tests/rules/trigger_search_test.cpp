#include "rules/trigger_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "rule_fixture.h"
#include "support/trigger_rows.h"

namespace veltra {
namespace {

using testing::GroupRows;
using testing::RecordWith;
using testing::RuleFixture;
using testing::StoreGroups;

class TriggerSearchTest : public ::testing::Test {
 protected:
  GroupRows Group(const RuleSet* gate,
                  std::initializer_list<std::pair<const char*, const RuleSet*>> entries) {
    GroupRows group;
    group.gate = gate;
    for (const auto& [hrg, rules] : entries) group.entries.push_back({hrg, "", "", rules});
    return group;
  }

  RuleFixture fixture;
  const ListMap* codes = fixture.SetList("Codes", {{"A", 1}});
  const RuleSet* pass = fixture.SetRuleSet("Pass", {});
  const RuleSet* fail = fixture.SetRuleSet(
      "Fail", {RuleFixture::MakeRule(RuleType::kDataItemInList, "Diagnosis", nullptr)});
  // Fails, leaving an empty "GateTriggerField" behind: shows whether it was evaluated.
  const RuleSet* marking = fixture.SetRuleSet(
      "Marking", {RuleFixture::MakeRule(RuleType::kRelDataItemInList, "Diagnosis", codes)});
};

TEST_F(TriggerSearchTest, FirstPassingGroupAndEntryWin) {
  struct Case {
    const char* what;
    std::vector<GroupRows> groups;
    const char* expected;  // hrg of the match, or null for none
  } cases[] = {
      {"no groups", {}, nullptr},
      {"both groups pass: the first wins",
       {Group(pass, {{"G1", pass}}), Group(pass, {{"G2", pass}})},
       "G1"},
      {"earliest passing entry of a group",
       {Group(pass, {{"E1", fail}, {"E2", pass}, {"E3", pass}})},
       "E2"},
      {"a group without a passing entry does not stop the search",
       {Group(pass, {{"E1", fail}}), Group(pass, {{"E2", pass}})},
       "E2"},
      {"a failing gate hides a passing entry",
       {Group(fail, {{"E1", pass}}), Group(pass, {{"E2", pass}})},
       "E2"},
      {"entry without a rule set never passes",
       {Group(pass, {{"E1", nullptr}, {"E2", pass}})},
       "E2"},
      {"group without a gate never qualifies", {Group(nullptr, {{"E1", pass}})}, nullptr},
      {"nothing passes", {Group(fail, {{"E1", pass}}), Group(pass, {{"E2", fail}})}, nullptr},
  };
  for (Case& c : cases) {
    DataRecord record = RecordWith("Diagnosis", {"A"});
    const TriggerGroups groups = StoreGroups(fixture.data, c.groups);
    const TriggerMatch match = FindTrigger(fixture.qualifiers, record, groups, Dgvp::kCounted);
    const bool found = static_cast<bool>(match);
    ASSERT_EQ(found, c.expected != nullptr) << c.what;
    if (found) {
      EXPECT_EQ(match.entry->hrg, c.expected) << c.what;
      EXPECT_TRUE(match.group->entries.data() <= match.entry &&
                  match.entry < match.group->entries.data() + match.group->entries.size())
          << c.what;
    } else {
      EXPECT_EQ(match.group, nullptr) << c.what;
      EXPECT_EQ(match.entry, nullptr) << c.what;
    }
  }
}

TEST_F(TriggerSearchTest, RuleSetsAreEvaluatedOnlyWhenReached) {
  struct Case {
    const char* what;
    std::vector<GroupRows> groups;
    bool evaluated;  // whether the marking rule set ran
  } cases[] = {
      {"entry of a failing gate", {Group(fail, {{"E1", marking}})}, false},
      {"gate of a group after the match",
       {Group(pass, {{"E1", pass}}), Group(marking, {{"E2", pass}})},
       false},
      {"entry after the passing entry", {Group(pass, {{"E1", pass}, {"E2", marking}})}, false},
      {"gate before its entries", {Group(marking, {{"E1", fail}})}, true},
  };
  for (Case& c : cases) {
    DataRecord record = RecordWith("Diagnosis", {"A"});
    FindTrigger(fixture.qualifiers, record, StoreGroups(fixture.data, c.groups), Dgvp::kCounted);
    EXPECT_EQ(record.HasItem("GateTriggerField"), c.evaluated) << c.what;
  }
}

TEST_F(TriggerSearchTest, GateItemsReachTheRules) {
  const RuleSet* next = fixture.SetRuleSet(
      "Next", {RuleFixture::MakeRule(RuleType::kNextDataItemInList, "Procedure", codes)});
  CodeMap codeMap;
  codeMap["P"] = StoreGroups(fixture.data, {Group(pass, {{"HRG1", next}})});

  DataRecord record = RecordWith("Procedure", {"X", "P", "A"});
  SetGateItems(record, "Procedure", 1);
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "1");
  TriggerMatch match = FindCodeTrigger(fixture.qualifiers, record, &codeMap, "P", Dgvp::kCounted);
  ASSERT_TRUE(match);
  EXPECT_EQ(match.entry->hrg, "HRG1");

  SetGateItems(record, "Procedure", 0);
  EXPECT_FALSE(FindCodeTrigger(fixture.qualifiers, record, &codeMap, "P", Dgvp::kCounted));
  EXPECT_FALSE(FindCodeTrigger(fixture.qualifiers, record, &codeMap, "Q", Dgvp::kCounted));
  EXPECT_FALSE(FindCodeTrigger(fixture.qualifiers, record, nullptr, "P", Dgvp::kCounted));
}

TEST(GateItems, FieldAndPositionAreWrittenSeparatelyOrTogether) {
  DataRecord record;
  SetGateField(record, "Procedure");
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
  EXPECT_FALSE(record.HasItem("GateTriggerPos"));
  for (std::size_t position : {std::size_t{0}, std::size_t{7}, std::size_t{1234567}}) {
    SetGatePosition(record, position);
    EXPECT_EQ(record.ItemText("GateTriggerPos"), std::to_string(position));
  }
  SetGateItems(record, "Diagnosis", 0);
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Diagnosis");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "0");
}

TEST(QualifierListsTest, BuildResolvesApproachThenSite) {
  ReferenceData data;
  QualifierLists qualifiers;
  ReferenceResolver bare(data);
  EXPECT_FALSE(qualifiers.Build(bare));
  EXPECT_TRUE(qualifiers.lists.empty());
  EXPECT_EQ(bare.problem(), "no \"Approach\" list");

  data.lists["Approach"]["Y1"] = 1;
  ReferenceResolver approachOnly(data);
  EXPECT_FALSE(qualifiers.Build(approachOnly)) << "no Site list";
  ASSERT_EQ(qualifiers.lists.size(), 1u);
  EXPECT_EQ(qualifiers.lists[0], data.FindList("Approach"));
  EXPECT_EQ(approachOnly.problem(), "no \"Site\" list");

  data.lists["Site"]["Z1"] = 1;
  QualifierLists complete;
  ReferenceResolver resolver(data);
  EXPECT_TRUE(complete.Build(resolver));
  EXPECT_TRUE(qualifiers.Build(resolver)) << "a second Build starts afresh";
  EXPECT_EQ(qualifiers.lists.size(), 2u);
  EXPECT_EQ(resolver.problem(), "");
  ASSERT_EQ(complete.lists.size(), 2u);
  EXPECT_EQ(complete.lists[1], data.FindList("Site"));
  EXPECT_TRUE(complete.IsQualifier("Y1"));
  EXPECT_TRUE(complete.IsQualifier("Z1"));
  EXPECT_FALSE(complete.IsQualifier("Q"));
  EXPECT_FALSE(complete.IsQualifier(""));
  EXPECT_TRUE(complete.IsQualifierOrEmpty(""));
}

}  // namespace
}  // namespace veltra
