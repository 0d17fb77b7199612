// Test support for the admitted care grouping components: a small ReferenceData built in memory,
// with helpers that add lists, rule sets and triggers the way the loaders would lay them out.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "refdata/reference_data.h"
#include "rules/qualifier_lists.h"
#include "support/trigger_rows.h"
#include "util/field_types.h"

namespace veltra::testing {

class ComponentTestData {
 public:
  ComponentTestData() {
    data.lists["Approach"] = {{"Y1", 1}};
    data.lists["Site"] = {{"Z1", 2}};
    ReferenceResolver resolver(data);
    qualifiers.Build(resolver);
  }

  // A list of codes with their values.
  const ListMap* List(const std::string& name,
                      std::initializer_list<std::pair<const char*, int32_t>> codes) {
    ListMap& list = data.lists[name];
    for (const auto& [code, value] : codes) list[code] = value;
    return &list;
  }

  // The rule set that always passes.
  const RuleSet* Always() { return &data.ruleSets["Always"]; }

  // A rule set of one DataItemInList rule: `item` (a window of positions 1..last for a
  // multi-valued item) holds a code of `list`.
  const RuleSet* ItemIn(const std::string& item, const ListMap* list, int32_t last = 100) {
    Rule rule;
    rule.type = RuleType::kDataItemInList;
    rule.dataItem = item;
    rule.list = list;
    rule.first = 1;
    rule.last = last;
    rule.dataItemKind = FieldTypeOf(item);
    rule.oldItem = item + "Old";
    RuleSet& ruleSet = data.ruleSets[item + " in list " + std::to_string(data.ruleSets.size())];
    ruleSet.push_back(rule);
    return &ruleSet;
  }

  // Appends an entry to the last group of `code` (a new group with an always-passing gate when
  // the code has none yet, or when `newGroup`); the entry's rules default to always passing.
  // Build components only after the triggers are complete: code maps are not address-stable.
  void Trigger(const std::string& stage, const std::string& codeType, const std::string& code,
               const std::string& hrg, const std::string& errorCode = "",
               const RuleSet* rules = nullptr, bool newGroup = false) {
    TriggerGroups& groups = data.triggers[stage][codeType][data.StoreText(code)];
    std::vector<GroupRows> rows = RowsOf(groups);
    if (rows.empty() || newGroup) rows.push_back(GroupRows{Always(), {}});
    rows.back().entries.push_back(TriggerEntry{data.StoreText(hrg), data.StoreText(errorCode), "",
                                               rules != nullptr ? rules : Always()});
    groups = StoreGroups(data, rows);
  }

  // An empty code map for a stage and code type.
  void CodeType(const std::string& stage, const std::string& codeType) {
    data.triggers[stage][codeType];
  }

  ReferenceData data;
  QualifierLists qualifiers;
};

}  // namespace veltra::testing
