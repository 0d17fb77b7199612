// The trigger search: given the ordered trigger groups of one code, returns the first (group,
// entry) whose group gate and own rule set both hold for the record. Groups are tried in file
// order; a gate is evaluated once per group, before any of its entries. Keeps no state between
// calls. SetGateItems writes the items that tell gate rules which value triggered.
#pragma once

#include <cstddef>
#include <string_view>

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "rules/qualifier_lists.h"

namespace veltra {

struct TriggerMatch {
  const TriggerGroup* group = nullptr;
  const TriggerEntry* entry = nullptr;
  explicit operator bool() const { return entry != nullptr; }
};

// On success `match` holds the group and entry; on failure both are null.
bool FindTrigger(const QualifierLists& qualifiers, DataRecord& record, const TriggerGroups& groups,
                 TriggerMatch& match, bool excludeDgvp);

// Convenience: looks `code` up in `codeMap` and runs FindTrigger; no match when the map is null
// or lacks the code.
TriggerMatch FindCodeTrigger(const QualifierLists& qualifiers, DataRecord& record,
                             const CodeMap* codeMap, std::string_view code, bool excludeDgvp);

// Sets "GateTriggerField" to `field` and "GateTriggerPos" to `position` in decimal.
void SetGateItems(DataRecord& record, std::string_view field, std::size_t position);

}  // namespace veltra
