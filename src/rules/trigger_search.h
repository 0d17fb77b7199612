// The trigger search: given the ordered trigger groups of one code, returns the first (group,
// entry) whose group gate and own rule set both hold for the record. Groups are tried in file
// order; a gate is evaluated once per group, before any of its entries. Keeps no state between
// calls. The gate items ("GateTriggerField", "GateTriggerPos") tell gate rules which value
// triggered; every step that searches by the position of a value writes them through here.
#pragma once

#include <cstddef>
#include <string_view>

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "rules/qualifier_lists.h"
#include "rules/rule_evaluator.h"

namespace veltra {

struct TriggerMatch {
  const TriggerGroup* group = nullptr;
  const TriggerEntry* entry = nullptr;
  explicit operator bool() const { return entry != nullptr; }
};

// The first match among `groups`; both members null when there is none.
TriggerMatch FindTrigger(const QualifierLists& qualifiers, DataRecord& record,
                         const TriggerGroups& groups, Dgvp dgvp);

// Looks `code` up in `codeMap` and searches its groups; no match when the map is null or lacks
// the code.
TriggerMatch FindCodeTrigger(const QualifierLists& qualifiers, DataRecord& record,
                             const CodeMap* codeMap, std::string_view code, Dgvp dgvp);

// Sets "GateTriggerField" to `field`.
void SetGateField(DataRecord& record, std::string_view field);
// Sets "GateTriggerPos" to `position` in decimal.
void SetGatePosition(DataRecord& record, std::size_t position);
// Both: the value at `position` of item `field` is the one being tried.
void SetGateItems(DataRecord& record, std::string_view field, std::size_t position);

}  // namespace veltra
