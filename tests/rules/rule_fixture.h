// In-memory reference data for the rule engine tests: lists, rule sets and triggers are built
// directly, so each test states exactly the tables it relies on. The "Approach" list holds Y1 and
// Y2, the "Site" list Z1, Z2 and Z3.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "rules/qualifier_lists.h"
#include "rules/rule_evaluator.h"
#include "util/field_types.h"

namespace veltra::testing {

struct RuleFixture {
  ReferenceData data;
  QualifierLists qualifiers;

  RuleFixture() {
    SetList("Approach", {{"Y1", 2}, {"Y2", 2}});
    SetList("Site", {{"Z1", 2}, {"Z2", 3}, {"Z3", 3}});
    ReferenceResolver resolver(data);
    qualifiers.Build(resolver);
  }

  const ListMap* SetList(const std::string& name,
                         std::initializer_list<std::pair<const char*, int32_t>> codes) {
    ListMap& list = data.lists[name];
    list.clear();
    for (const auto& [code, value] : codes) list[code] = value;
    return &list;
  }
  const ListMap* List(const std::string& name) const { return data.FindList(name); }

  // A rule as the loader leaves it, with its field kind and "Old" name resolved.
  static Rule MakeRule(RuleType type, std::string_view item, const ListMap* list, int32_t first = 1,
                       int32_t last = 99, int16_t threshold = 0) {
    Rule rule;
    rule.type = type;
    rule.dataItem = std::string(item);
    rule.list = list;
    rule.first = first;
    rule.last = last;
    rule.threshold = threshold;
    ResolveRuleItem(rule);
    return rule;
  }

  const RuleSet* SetRuleSet(const std::string& name, std::vector<Rule> rules) {
    RuleSet& set = data.ruleSets[name];
    set = std::move(rules);
    return &set;
  }
};

inline DataRecord RecordWith(std::string_view item, std::initializer_list<const char*> values) {
  DataRecord record;
  Values& array = record.Array(item);
  for (const char* value : values) array.emplace_back(value);
  return record;
}

inline Values ValuesOf(std::initializer_list<const char*> values) {
  return Values(values.begin(), values.end());
}

}  // namespace veltra::testing
