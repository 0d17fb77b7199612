#include "rules/code_delete_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule_fixture.h"

namespace veltra {
namespace {

using testing::RuleFixture;
using testing::ValuesOf;

std::vector<std::size_t> MarkedPositions(const boost::dynamic_bitset<>& marks) {
  std::vector<std::size_t> positions;
  for (std::size_t i = marks.find_first(); i != marks.npos; i = marks.find_next(i)) {
    positions.push_back(i);
  }
  return positions;
}

class CodeDeleteLogicTest : public ::testing::Test {
 protected:
  CodeDeleteLogicTest() {
    ReferenceResolver resolver(fixture.data);
    EXPECT_TRUE(deleter.Build(resolver));
  }

  static Rule ProcedureRule(RuleType type, const ListMap* list, int32_t first = 1,
                            int32_t last = 99, int16_t threshold = 0) {
    return RuleFixture::MakeRule(type, "Procedure", list, first, last, threshold);
  }

  RuleFixture fixture;
  CodeDeleteLogic deleter;
};

TEST_F(CodeDeleteLogicTest, QualifiersAreApproachAndSiteCodes) {
  EXPECT_TRUE(deleter.IsQualifier("Y1"));
  EXPECT_TRUE(deleter.IsQualifier("Z3"));
  EXPECT_FALSE(deleter.IsQualifier("Q"));
  EXPECT_FALSE(deleter.IsQualifier(""));
}

TEST_F(CodeDeleteLogicTest, DeletesTheTriggerWithItsFollowingQualifiers) {
  const ListMap* codes = fixture.SetList("Codes", {{"A", 1}});
  const RuleSet* none = fixture.SetRuleSet(
      "None", {RuleFixture::MakeRule(RuleType::kDataItemInList, "Diagnosis", codes)});
  const RuleSet* window =
      fixture.SetRuleSet("Window", {ProcedureRule(RuleType::kDataItemInList, codes)});
  const RuleSet* next =
      fixture.SetRuleSet("Next", {ProcedureRule(RuleType::kNextDataItemInList, nullptr)});
  struct Case {
    const char* what;
    std::size_t position;
    const RuleSet* gate;
    const RuleSet* entry;
    Values before;
    Values after;
  } cases[] = {
      {"trigger and its qualifiers", 0, none, none, ValuesOf({"P", "Y1", "Z1", "Q"}),
       ValuesOf({"", "", "", "Q"})},
      {"empty values are passed over", 0, none, none, ValuesOf({"P", "", "Y1", "Z1", "Q"}),
       ValuesOf({"", "", "", "", "Q"})},
      {"another code ends the walk", 0, none, none, ValuesOf({"P", "X", "Y1", "Z1"}),
       ValuesOf({"", "X", "Y1", "Z1"})},
      {"trigger in the middle", 1, none, none, ValuesOf({"Z2", "P", "Z1", "A", "Y2"}),
       ValuesOf({"Z2", "", "", "A", "Y2"})},
      {"entry rule codes, covering their qualifiers", 0, none, window,
       ValuesOf({"P", "Q", "A", "Z1", "B", "Y1"}), ValuesOf({"", "Q", "", "", "B", "Y1"})},
      {"gate rule codes too", 0, window, none, ValuesOf({"P", "Q", "A"}), ValuesOf({"", "Q", ""})},
      {"next code covered whatever it is", 1, next, nullptr, ValuesOf({"A", "P", "Q", "R"}),
       ValuesOf({"A", "", "", "R"})},
      {"rules on other items select nothing", 0, none, none, ValuesOf({"P", "A"}),
       ValuesOf({"", "A"})},
  };
  for (const Case& c : cases) {
    const TriggerEntry entry{"H", "", "", c.entry};
    TriggerGroup group{c.gate, {&entry, 1}};
    Values procedures = c.before;
    deleter.DeleteTriggeredCodes(c.position, {&group, &group.entries[0]}, procedures);
    EXPECT_EQ(procedures, c.after) << c.what;
  }
}

TEST_F(CodeDeleteLogicTest, MarkRuleCodesWithAndWithoutCoveringQualifiers) {
  const ListMap* bc = fixture.SetList("BC", {{"B", 1}, {"C", 1}});
  const ListMap* a = fixture.SetList("A", {{"A", 1}});
  const ListMap* y1 = fixture.SetList("Y1", {{"Y1", 1}});
  const ListMap* z1 = fixture.SetList("Z1", {{"Z1", 1}});
  const ListMap* levels = fixture.SetList("Levels", {{"A", 1}, {"Z1", 2}, {"Y1", 2}, {"Z3", 3}});
  using P = std::vector<std::size_t>;
  struct Case {
    const char* what;
    Rule rule;
    std::size_t position;
    Values procedures;
    P covered;
    P uncovered;
  } cases[] = {
      {"window: a list code ends the qualifier run",
       ProcedureRule(RuleType::kDataItemInList, bc, 2, 3), 0, ValuesOf({"A", "B", "C", "Y1", "D"}),
       P{1}, P{1, 2}},
      {"window: the run goes past the window", ProcedureRule(RuleType::kDataItemInList, a, 1, 1), 0,
       ValuesOf({"A", "Z1", "Y1", "B", "Z2"}), P{0, 1, 2}, P{0}},
      {"window: a listed qualifier starts no run", ProcedureRule(RuleType::kDataItemInList, y1), 0,
       ValuesOf({"Q", "Y1", "Z1"}), P{1}, P{1}},
      {"nested: the chain and its qualifiers",
       ProcedureRule(RuleType::kNestedDataItemInList, levels, 1, 99, 2), 0,
       ValuesOf({"Q", "A", "Z3", "Z1"}), P{1, 2, 3}, P{1, 3}},
      {"nested: a break loses the chain",
       ProcedureRule(RuleType::kNestedDataItemInList, levels, 1, 99, 2), 0,
       ValuesOf({"A", "Z1", "Q", "A", "Y1", "Y2"}), P{3, 4, 5}, P{3, 4}},
      {"nested: threshold 1 stops at the opening code",
       ProcedureRule(RuleType::kNestedDataItemInList, levels, 1, 99, 1), 0,
       ValuesOf({"A", "Z1", "Q"}), P{0}, P{0}},
      {"nested: an empty value breaks the chain",
       ProcedureRule(RuleType::kNestedDataItemInList, levels, 1, 99, 2), 0,
       ValuesOf({"A", "Z1", ""}), P{}, P{}},
      {"rel: the first qualifier, or the first listed one",
       ProcedureRule(RuleType::kRelDataItemInList, z1), 0, ValuesOf({"P", "Y1", "Z1", "Q"}), P{1},
       P{2}},
      {"rel: stops at a non-qualifier", ProcedureRule(RuleType::kRelDataItemInList, z1), 0,
       ValuesOf({"P", "Q", "Z1"}), P{}, P{}},
      {"rel: counts after the position", ProcedureRule(RuleType::kRelDataItemInList, z1), 1,
       ValuesOf({"Z1", "P", "Y1", "Z1"}), P{2}, P{3}},
      {"next: the following code", ProcedureRule(RuleType::kNextDataItemInList, a), 0,
       ValuesOf({"P", "Q"}), P{1}, P{}},
      {"next: a listed following code", ProcedureRule(RuleType::kNextDataItemInList, a), 1,
       ValuesOf({"P", "Q", "A"}), P{2}, P{2}},
      {"next: nothing after the last code", ProcedureRule(RuleType::kNextDataItemInList, a), 1,
       ValuesOf({"P", "A"}), P{}, P{}},
      {"all: no marks", ProcedureRule(RuleType::kAllDataItemInList, a), 0, ValuesOf({"A"}), P{},
       P{}},
      {"sum: no marks", ProcedureRule(RuleType::kSumListValues, a), 0, ValuesOf({"A"}), P{}, P{}},
  };
  for (const Case& c : cases) {
    const RuleSet set{c.rule};
    for (bool cover : {true, false}) {
      boost::dynamic_bitset<> marks(c.procedures.size());
      deleter.MarkRuleCodes(c.position, &set, c.procedures, marks, cover);
      EXPECT_EQ(MarkedPositions(marks), cover ? c.covered : c.uncovered)
          << c.what << (cover ? " (covering)" : " (not covering)");
    }
  }
}

TEST_F(CodeDeleteLogicTest, MarksAddToEarlierOnes) {
  const ListMap* a = fixture.SetList("A", {{"A", 1}});
  const RuleSet set{ProcedureRule(RuleType::kNextDataItemInList, a)};
  const Values procedures = ValuesOf({"P", "A", "Q"});
  boost::dynamic_bitset<> marks(procedures.size());
  marks.set(2);
  deleter.MarkRuleCodes(0, &set, procedures, marks, false);
  deleter.MarkRuleCodes(0, nullptr, procedures, marks, true);
  EXPECT_EQ(MarkedPositions(marks), (std::vector<std::size_t>{1, 2}));
}

TEST(CodeDeleteLogicInitTest, WithoutTheListsNothingIsDeleted) {
  ReferenceData data;
  data.lists["Approach"]["Y1"] = 1;
  CodeDeleteLogic deleter;
  ReferenceResolver withoutSite(data);
  EXPECT_FALSE(deleter.Build(withoutSite));
  EXPECT_EQ(withoutSite.problem(), "no \"Site\" list");
  EXPECT_FALSE(deleter.enabled());
  const TriggerEntry entry{"H", "", "", nullptr};
  TriggerGroup group{nullptr, {&entry, 1}};
  Values procedures = ValuesOf({"P", "Y1"});
  deleter.DeleteTriggeredCodes(0, {&group, &group.entries[0]}, procedures);
  EXPECT_EQ(procedures, ValuesOf({"P", "Y1"}));

  data.lists["Site"]["Z1"] = 1;
  ReferenceResolver resolver(data);
  EXPECT_TRUE(deleter.Build(resolver));
  deleter.DeleteTriggeredCodes(0, {&group, &group.entries[0]}, procedures);
  EXPECT_EQ(procedures, ValuesOf({"", ""}));
}

}  // namespace
}  // namespace veltra
