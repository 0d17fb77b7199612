// Evaluating rules on a prepared record (its gate and dominant-procedure items present) allocates
// nothing: counted through the global allocation functions of this test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "rule_fixture.h"
#include "rules/rule_evaluator.h"
#include "rules/trigger_search.h"

// The replacement pairs malloc with free on purpose; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

bool counting = false;
int allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace veltra {
namespace {

using testing::RuleFixture;

TEST(RuleAllocationTest, EvaluationAllocatesNothing) {
  RuleFixture fixture;
  const ListMap* codes =
      fixture.SetList("Codes", {{"A", 1}, {"B", 2}, {"C", 3}, {"Y1", 2}, {"Z2", 3}, {"Q", 1}});
  RuleSet rules;
  for (const char* item : {"Procedure", "Diagnosis"}) {
    for (RuleType type :
         {RuleType::kDataItemInList, RuleType::kNestedDataItemInList, RuleType::kSumListValues,
          RuleType::kSumDistinctValues, RuleType::kAllDataItemInList, RuleType::kNextDataItemInList,
          RuleType::kRelDataItemInList, RuleType::kTrue}) {
      rules.push_back(RuleFixture::MakeRule(type, item, codes, 1, 99, 0));
    }
  }
  DataRecord record;
  record.Array("Procedure") = {"A", "Y1", "Z2", "B", "C", "A", "Q", "Y1"};
  record.Array("Diagnosis") = {"A", "B", "C", "D"};
  record.Array("ProcedureOld") = {"C"};
  SetGateItems(record, "Procedure", 0);
  record.SetItem("DGVP", "A");
  const TriggerEntry entry{"H", "", "", &rules};
  const TriggerGroup group{&rules, {&entry, 1}};
  const TriggerGroups groups(&group, 1);

  int passed = 0;
  counting = true;
  for (Dgvp dgvp : {Dgvp::kCounted, Dgvp::kPassedOver}) {
    for (const Rule& rule : rules) {
      passed += EvaluateRule(fixture.qualifiers, record, rule, dgvp) ? 1 : 0;
    }
    passed += FindTrigger(fixture.qualifiers, record, groups, dgvp) ? 1 : 0;
  }
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(passed, 0);

  counting = true;
  record.Item("AnItemThatIsNotThereYet");
  counting = false;
  EXPECT_GT(allocations, 0) << "the count sees allocations";
}

}  // namespace
}  // namespace veltra
