#include "rules/trigger_search.h"

#include <charconv>

namespace veltra {

TriggerMatch FindTrigger(const QualifierLists& qualifiers, DataRecord& record,
                         const TriggerGroups& groups, Dgvp dgvp) {
  for (const TriggerGroup& group : groups) {
    if (!EvaluateRuleSet(qualifiers, record, group.gate, dgvp)) continue;
    for (const TriggerEntry& entry : group.entries) {
      if (EvaluateRuleSet(qualifiers, record, entry.rules, dgvp)) return {&group, &entry};
    }
  }
  return {};
}

TriggerMatch FindCodeTrigger(const QualifierLists& qualifiers, DataRecord& record,
                             const CodeMap* codeMap, std::string_view code, Dgvp dgvp) {
  const TriggerGroups* groups = FindCode(codeMap, code);
  if (groups == nullptr) return {};
  return FindTrigger(qualifiers, record, *groups, dgvp);
}

void SetGateField(DataRecord& record, std::string_view field) {
  record.SetItem("GateTriggerField", field);
}

void SetGatePosition(DataRecord& record, std::size_t position) {
  char digits[24];
  auto written = std::to_chars(digits, digits + sizeof digits, position);
  record.SetItem("GateTriggerPos", std::string_view(digits, written.ptr - digits));
}

void SetGateItems(DataRecord& record, std::string_view field, std::size_t position) {
  SetGateField(record, field);
  SetGatePosition(record, position);
}

}  // namespace veltra
