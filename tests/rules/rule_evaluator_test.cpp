#include "rules/rule_evaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule_fixture.h"

namespace veltra {
namespace {

using testing::RecordWith;
using testing::RuleFixture;
using testing::ValuesOf;

struct Case {
  const char* what;
  Rule rule;
  DataRecord record;
  bool excludeDgvp;  // Dgvp::kPassedOver
  bool expected;
};

Dgvp DgvpOf(bool excludeDgvp) { return excludeDgvp ? Dgvp::kPassedOver : Dgvp::kCounted; }

DataRecord WithItems(DataRecord record,
                     std::initializer_list<std::pair<const char*, const char*>> items) {
  for (const auto& [name, value] : items) record.SetItem(name, value);
  return record;
}

class RuleEvaluatorTest : public ::testing::Test {
 protected:
  void Run(std::vector<Case>& cases) {
    for (Case& c : cases) {
      RuleSet set{c.rule};
      EXPECT_EQ(EvaluateRuleSet(fixture.qualifiers, c.record, &set, DgvpOf(c.excludeDgvp)),
                c.expected)
          << c.what;
    }
  }

  RuleFixture fixture;
  const ListMap* codes = fixture.SetList("Codes", {{"A", 1}, {"B", 1}, {"P1", 1}, {"Z1", 1}});
};

TEST_F(RuleEvaluatorTest, RuleSetIsTheAndOfItsRules) {
  DataRecord record = RecordWith("Diagnosis", {"A"});
  const Rule hit = RuleFixture::MakeRule(RuleType::kDataItemInList, "Diagnosis", codes);
  const Rule miss = RuleFixture::MakeRule(RuleType::kDataItemInList, "Diagnosis", nullptr);
  const Rule always = RuleFixture::MakeRule(RuleType::kTrue, "Diagnosis", nullptr);
  const Rule dgvp = RuleFixture::MakeRule(RuleType::kDGVPInList, "Diagnosis", codes);
  const Rule nestedDgvp = RuleFixture::MakeRule(RuleType::kNestedDGVPInList, "Diagnosis", codes);
  struct SetCase {
    const char* what;
    RuleSet set;
    bool expected;
  } cases[] = {
      {"empty set", {}, true},
      {"only True rules", {always, always}, true},
      {"True does not hide a failing rule", {always, miss}, false},
      {"all pass", {hit, always, hit}, true},
      {"one fails", {hit, miss, hit}, false},
      {"DGVPInList is false", {dgvp}, false},
      {"NestedDGVPInList is false", {hit, nestedDgvp}, false},
  };
  for (SetCase& c : cases) {
    EXPECT_EQ(EvaluateRuleSet(fixture.qualifiers, record, &c.set, Dgvp::kCounted), c.expected)
        << c.what;
  }
  EXPECT_FALSE(EvaluateRuleSet(fixture.qualifiers, record, nullptr, Dgvp::kCounted))
      << "absent set";
}

TEST_F(RuleEvaluatorTest, EvaluationStopsAtTheFirstFalseRule) {
  DataRecord record = RecordWith("Procedure", {"A"});
  RuleSet set{RuleFixture::MakeRule(RuleType::kDataItemInList, "Procedure", nullptr),
              RuleFixture::MakeRule(RuleType::kNextDataItemInList, "Procedure", codes)};
  EXPECT_FALSE(EvaluateRuleSet(fixture.qualifiers, record, &set, Dgvp::kCounted));
  EXPECT_FALSE(record.HasItem("GateTriggerField"));
}

TEST_F(RuleEvaluatorTest, WindowRules) {
  auto rule = [&](RuleType type, const char* item, int32_t first = 1, int32_t last = 99) {
    return RuleFixture::MakeRule(type, item, codes, first, last);
  };
  const RuleType inList = RuleType::kDataItemInList;
  const RuleType all = RuleType::kAllDataItemInList;
  DataRecord oldOnly = RecordWith("Procedure", {"X"});
  oldOnly.Array("ProcedureOld") = ValuesOf({"X", "A"});
  DataRecord onlyOld;
  onlyOld.Array("ProcedureOld") = ValuesOf({"A"});
  DataRecord twiceDgvp = WithItems(RecordWith("Procedure", {"P1", "P1"}), {{"DGVP", "P1"}});
  DataRecord onceDgvp = WithItems(RecordWith("Procedure", {"P1", "X"}), {{"DGVP", "P1"}});
  std::vector<Case> cases = {
      {"window 2..2 holds the second value", rule(inList, "Diagnosis", 2, 2),
       RecordWith("Diagnosis", {"X", "A"}), false, true},
      {"window 2..2 ignores the first value", rule(inList, "Diagnosis", 2, 2),
       RecordWith("Diagnosis", {"A", "X", "B"}), false, false},
      {"window past the values", rule(inList, "Diagnosis", 3, 5),
       RecordWith("Diagnosis", {"A", "B"}), false, false},
      {"absent item", rule(inList, "Diagnosis"), RecordWith("Procedure", {"A"}), false, false},
      {"single-valued item in list", rule(inList, "SEX"), WithItems({}, {{"SEX", "A"}}), false,
       true},
      {"single-valued item not in list", rule(inList, "SEX"), WithItems({}, {{"SEX", "X"}}), false,
       false},
      {"name the field table lacks", rule(inList, "Foo"), RecordWith("Foo", {"A"}), false, false},
      {"dominant procedure alone fails", rule(inList, "Procedure"), onceDgvp, true, false},
      {"dominant procedure twice passes", rule(inList, "Procedure"), twiceDgvp, true, true},
      {"dominant procedure counts without the flag", rule(inList, "Procedure"), onceDgvp, false,
       true},
      {"dominant procedure rule only on Procedure items", rule(inList, "Diagnosis"),
       WithItems(RecordWith("Diagnosis", {"P1"}), {{"DGVP", "P1"}}), true, true},
      {"another list code after the dominant procedure", rule(inList, "Procedure"),
       WithItems(RecordWith("Procedure", {"P1", "X", "A"}), {{"DGVP", "P1"}}), true, true},
      {"all: the Old item holds the code", rule(all, "Procedure"), oldOnly, false, true},
      {"all: the item itself must be present", rule(all, "Procedure"), onlyOld, false, false},
      {"all: the Old item honours the window", rule(all, "Procedure", 1, 1), oldOnly, false, false},
      {"all: single-valued item as DataItemInList", rule(all, "SEX"), WithItems({}, {{"SEX", "A"}}),
       false, true},
  };
  Run(cases);
}

TEST_F(RuleEvaluatorTest, SumRules) {
  const ListMap* amounts =
      fixture.SetList("Amounts", {{"A", 1}, {"B", 1}, {"C", 1}, {"N", -1}, {"M", 2147483647}});
  auto rule = [&](RuleType type, int16_t threshold, int32_t first = 1, int32_t last = 99) {
    return RuleFixture::MakeRule(type, "Diagnosis", amounts, first, last, threshold);
  };
  const RuleType sum = RuleType::kSumListValues;
  const RuleType distinct = RuleType::kSumDistinctValues;
  std::vector<Case> cases = {
      {"1+1+1 reaches 3", rule(sum, 3), RecordWith("Diagnosis", {"A", "B", "C"}), false, true},
      {"a repeated code counts each time", rule(sum, 3), RecordWith("Diagnosis", {"A", "A", "A"}),
       false, true},
      {"distinct: a repeated code counts once", rule(distinct, 3),
       RecordWith("Diagnosis", {"A", "A", "A"}), false, false},
      {"distinct: different codes", rule(distinct, 3), RecordWith("Diagnosis", {"A", "B", "C"}),
       false, true},
      {"-1 lowers the sum", rule(sum, 2), RecordWith("Diagnosis", {"A", "B", "N"}), false, false},
      {"codes outside the list add nothing", rule(sum, 2), RecordWith("Diagnosis", {"A", "X"}),
       false, false},
      {"window limits the sum", rule(sum, 2, 2, 3), RecordWith("Diagnosis", {"A", "B", "X", "C"}),
       false, false},
      {"no values, threshold 0", rule(sum, 0), RecordWith("Diagnosis", {}), false, true},
      {"no values, threshold 1", rule(sum, 1), RecordWith("Diagnosis", {}), false, false},
      {"absent item", rule(sum, 0), RecordWith("Procedure", {}), false, false},
      {"the sum wraps at 32 bits", rule(sum, 1), RecordWith("Diagnosis", {"M", "A"}), false, false},
  };
  Run(cases);
}

TEST_F(RuleEvaluatorTest, GateRules) {
  auto rule = [&](RuleType type) { return RuleFixture::MakeRule(type, "Procedure", codes); };
  auto gated = [](std::initializer_list<const char*> values, const char* field, const char* pos) {
    return WithItems(RecordWith("Procedure", values),
                     {{"GateTriggerField", field}, {"GateTriggerPos", pos}});
  };
  const RuleType next = RuleType::kNextDataItemInList;
  const RuleType rel = RuleType::kRelDataItemInList;
  std::vector<Case> cases = {
      {"next tests the value after the trigger", rule(next), gated({"X", "A"}, "Procedure", "0"),
       false, true},
      {"next ignores the trigger itself", rule(next), gated({"A", "X"}, "Procedure", "0"), false,
       false},
      {"next after the last value", rule(next), gated({"X", "A"}, "Procedure", "1"), false, false},
      {"position read atoi-style", rule(next), gated({"X", "X", "A"}, "Procedure", " 1st"), false,
       true},
      {"position that is no number", rule(next), gated({"A", "A"}, "Procedure", "abc"), false,
       false},
      {"position beyond 32 bits", rule(next), gated({"A", "A"}, "Procedure", "4294967296"), false,
       false},
      {"gate names another item", rule(next), gated({"X", "A"}, "Diagnosis", "0"), false, false},
      {"rel: a qualifier in the list", rule(rel), gated({"P", "Y1", "Z1", "Q"}, "Procedure", "0"),
       false, true},
      {"rel: empty values continue the run", rule(rel), gated({"P", "", "Z1"}, "Procedure", "0"),
       false, true},
      {"rel: only the code after the run is listed", rule(rel),
       gated({"P", "Y1", "A"}, "Procedure", "0"), false, false},
      {"rel: stops at the first non-qualifier", rule(rel),
       gated({"P", "Q", "Z1"}, "Procedure", "0"), false, false},
      {"rel: the walk starts after the position", rule(rel),
       gated({"Z1", "P", "Y1"}, "Procedure", "1"), false, false},
      {"rel: gate names another item", rule(rel), gated({"P", "Z1"}, "Diagnosis", "0"), false,
       false},
      {"gate rules need a multi-valued item", RuleFixture::MakeRule(next, "SEX", codes),
       WithItems({}, {{"SEX", "A"}, {"GateTriggerField", "SEX"}, {"GateTriggerPos", "0"}}), false,
       false},
  };
  Run(cases);
}

TEST_F(RuleEvaluatorTest, NestedChain) {
  const ListMap* levels = fixture.SetList(
      "Levels", {{"A", 1}, {"A2", 1}, {"Y1", 2}, {"Z1", 2}, {"Z2", 2}, {"Z3", 3}, {"Q2", 2}});
  auto rule = [&](int16_t threshold, int32_t first = 1, int32_t last = 99) {
    return RuleFixture::MakeRule(RuleType::kNestedDataItemInList, "Procedure", levels, first, last,
                                 threshold);
  };
  auto procedures = [](std::initializer_list<const char*> values, const char* dgvp = "") {
    return WithItems(RecordWith("Procedure", values), {{"DGVP", dgvp}});
  };
  const auto broken = {"A", "Y1", "Q", "A2", "Z3"};
  std::vector<Case> cases = {
      {"level 1 then a level-2 qualifier", rule(2), procedures({"A", "Z1"}), false, true},
      {"a non-qualifier breaks the chain", rule(2), procedures({"A", "Q", "Z1"}), false, false},
      {"a listed non-qualifier breaks the chain", rule(2), procedures({"A", "Q2", "Z1"}), false,
       false},
      {"empty values keep the chain", rule(2), procedures({"A", "", "Z1"}), false, true},
      {"a repeated level restarts", rule(3), procedures({"A", "Y1", "Z1", "Z3"}), false, false},
      {"levels above the threshold are ignored", rule(2), procedures({"A", "Z3", "Z1"}), false,
       true},
      {"plain: the break loses the levels", rule(3), procedures(broken), false, false},
      {"dominant variant: the levels survive the break", rule(3), procedures(broken), true, true},
      {"window opens after the code", rule(2, 2), procedures({"A", "Z1"}), false, false},
      {"window closes before the qualifier", rule(2, 1, 1), procedures({"A", "Z1"}), false, false},
      {"threshold 0 holds at the first value in the window", rule(0, 2), procedures({"X", "Q"}),
       false, true},
      {"threshold 0 with nothing in the window", rule(0, 3), procedures({"X", "Q"}), false, false},
      {"negative threshold never holds", rule(-1), procedures({"A", "Z1", "Z3"}), false, false},
      {"dominant variant passes over the dominant code", rule(2), procedures({"A", "Z1"}, "A"),
       true, false},
      {"dominant code passed over only once", rule(2), procedures({"A", "A", "Z1"}, "A"), true,
       true},
      {"dominant code ignored without the flag", rule(2), procedures({"A", "Z1"}, "A"), false,
       true},
      {"absent item", rule(0), WithItems({}, {{"DGVP", ""}}), false, false},
  };
  Run(cases);
}

TEST_F(RuleEvaluatorTest, OnlyGateAndDominantItemsAreCreated) {
  const Rule window = RuleFixture::MakeRule(RuleType::kDataItemInList, "Procedure", codes);
  const Rule nested = RuleFixture::MakeRule(RuleType::kNestedDataItemInList, "Procedure", codes);
  const Rule next = RuleFixture::MakeRule(RuleType::kNextDataItemInList, "Procedure", codes);
  const Rule absent = RuleFixture::MakeRule(RuleType::kDataItemInList, "SEX", codes);

  DataRecord record = RecordWith("Procedure", {"A"});
  EvaluateRule(fixture.qualifiers, record, window, Dgvp::kCounted);
  EvaluateRule(fixture.qualifiers, record, absent, Dgvp::kPassedOver);
  EXPECT_TRUE(record.items.empty());

  EvaluateRule(fixture.qualifiers, record, window, Dgvp::kPassedOver);
  EXPECT_EQ(record.items.count("DGVP"), 1u);

  DataRecord nestedRecord = RecordWith("Procedure", {"A"});
  EvaluateRule(fixture.qualifiers, nestedRecord, nested, Dgvp::kPassedOver);
  EXPECT_EQ(nestedRecord.items.count("DGVP"), 1u);

  DataRecord gateRecord = RecordWith("Procedure", {"A"});
  EvaluateRule(fixture.qualifiers, gateRecord, next, Dgvp::kCounted);
  EXPECT_EQ(gateRecord.items.count("GateTriggerField"), 1u);
  EXPECT_EQ(gateRecord.items.count("GateTriggerPos"), 0u) << "field did not match";
  gateRecord.SetItem("GateTriggerField", "Procedure");
  EvaluateRule(fixture.qualifiers, gateRecord, next, Dgvp::kCounted);
  EXPECT_EQ(gateRecord.ItemText("GateTriggerPos"), "");
  EXPECT_EQ(gateRecord.arrays.size(), 1u);
}

}  // namespace
}  // namespace veltra
