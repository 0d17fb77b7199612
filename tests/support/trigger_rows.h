// Test support: trigger groups written as plain vectors, stored in the blocks of a ReferenceData
// so that code maps and trigger searches can view them the way they view loaded groups.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "refdata/reference_data.h"

namespace veltra::testing {

struct GroupRows {
  const RuleSet* gate = nullptr;
  std::vector<TriggerEntry> entries;
};

// Stores `groups` with `data` and returns the view of them that a code map holds.
inline TriggerGroups StoreGroups(ReferenceData& data, const std::vector<GroupRows>& groups) {
  std::size_t entryCount = 0;
  for (const GroupRows& group : groups) entryCount += group.entries.size();
  const std::span<TriggerEntry> entries = data.AllocateTriggerEntries(entryCount);
  const std::span<TriggerGroup> stored = data.AllocateTriggerGroups(groups.size());
  std::size_t next = 0;
  for (std::size_t index = 0; index < groups.size(); ++index) {
    const std::vector<TriggerEntry>& rows = groups[index].entries;
    for (std::size_t row = 0; row < rows.size(); ++row) entries[next + row] = rows[row];
    stored[index] = TriggerGroup{groups[index].gate, entries.subspan(next, rows.size())};
    next += rows.size();
  }
  return stored;
}

// The groups of a view written out again, to be extended and stored anew.
inline std::vector<GroupRows> RowsOf(TriggerGroups groups) {
  std::vector<GroupRows> rows;
  for (const TriggerGroup& group : groups) {
    rows.push_back(GroupRows{group.gate, {group.entries.begin(), group.entries.end()}});
  }
  return rows;
}

// Appends `group` to the groups that `groups` views, storing them anew with `data`.
inline void AppendGroup(ReferenceData& data, TriggerGroups& groups, GroupRows group) {
  std::vector<GroupRows> rows = RowsOf(groups);
  rows.push_back(std::move(group));
  groups = StoreGroups(data, rows);
}

}  // namespace veltra::testing
