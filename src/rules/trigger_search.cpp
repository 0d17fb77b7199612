#include "rules/trigger_search.h"

#include <charconv>

#include "rules/rule_evaluator.h"

namespace veltra {

bool FindTrigger(const QualifierLists& qualifiers, DataRecord& record, const TriggerGroups& groups,
                 TriggerMatch& match, bool excludeDgvp) {
  for (const TriggerGroup& group : groups) {
    if (!EvaluateRuleSet(qualifiers, record, group.gate, excludeDgvp)) continue;
    for (const TriggerEntry& entry : group.entries) {
      if (EvaluateRuleSet(qualifiers, record, entry.rules, excludeDgvp)) {
        match.group = &group;
        match.entry = &entry;
        return true;
      }
    }
  }
  match = TriggerMatch{};
  return false;
}

TriggerMatch FindCodeTrigger(const QualifierLists& qualifiers, DataRecord& record,
                             const CodeMap* codeMap, std::string_view code, bool excludeDgvp) {
  TriggerMatch match;
  const TriggerGroups* groups = FindCode(codeMap, code);
  if (groups != nullptr) FindTrigger(qualifiers, record, *groups, match, excludeDgvp);
  return match;
}

void SetGateItems(DataRecord& record, std::string_view field, std::size_t position) {
  char digits[24];
  auto written = std::to_chars(digits, digits + sizeof digits, position);
  record.SetItem("GateTriggerField", field);
  record.SetItem("GateTriggerPos", std::string_view(digits, written.ptr - digits));
}

}  // namespace veltra
