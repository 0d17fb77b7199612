#include "refdata/trigger_layout.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <span>
#include <vector>

namespace veltra {

void TriggerLayout::Add(CodeMap& codes, std::string_view code, const RuleSet* gate,
                        const TriggerEntry& entry, int32_t line) {
  if (size_ % kBlockRows == 0) blocks_.push_back(std::make_unique<Row[]>(kBlockRows));
  blocks_.back()[size_ % kBlockRows] = Row{&codes, code, gate, entry, line};
  ++size_;
}

bool TriggerLayout::SameCode(const Row& a, const Row& b) {
  return a.codes == b.codes && a.code.data() == b.code.data();
}

// Row numbers ordered by code (map, then the address of the stored key), file order within a
// code. Rows mostly arrive with the rows of each code together: the runs of rows of one code are
// ordered, rather than the rows, and not at all when each code has one run.
std::vector<uint32_t> TriggerLayout::Order() const {
  std::vector<uint32_t> runStarts;
  for (std::size_t index = 0; index < size_; ++index) {
    if (index == 0 || !SameCode(row(index), row(index - 1))) {
      runStarts.push_back(static_cast<uint32_t>(index));
    }
  }
  std::vector<uint32_t> order(size_);
  std::iota(order.begin(), order.end(), uint32_t{0});
  std::vector<const CodeMap*> maps;
  std::size_t codes = 0;
  for (uint32_t start : runStarts) {
    const CodeMap* map = row(start).codes;
    if (std::find(maps.begin(), maps.end(), map) != maps.end()) continue;
    maps.push_back(map);
    codes += map->size();
  }
  if (runStarts.size() == codes) return order;
  std::stable_sort(runStarts.begin(), runStarts.end(), [this](uint32_t a, uint32_t b) {
    const Row& first = row(a);
    const Row& second = row(b);
    if (first.codes != second.codes) {
      return std::less<const CodeMap*>()(first.codes, second.codes);
    }
    return std::less<const char*>()(first.code.data(), second.code.data());
  });
  std::size_t next = 0;
  for (uint32_t start : runStarts) {
    uint32_t index = start;
    do {
      order[next++] = index++;
    } while (index < size_ && SameCode(row(index), row(start)));
  }
  return order;
}

void TriggerLayout::LayOut(ReferenceData& data) const {
  const std::vector<uint32_t> order = Order();
  std::size_t groupCount = 0;
  for (std::size_t index = 0; index < size_; ++index) {
    const Row& current = row(order[index]);
    if (index == 0 || !SameCode(current, row(order[index - 1])) ||
        current.gate != row(order[index - 1]).gate) {
      ++groupCount;
    }
  }
  const std::span<TriggerEntry> entries = data.AllocateTriggerEntries(size_);
  const std::span<TriggerGroup> groups = data.AllocateTriggerGroups(groupCount);
  std::vector<int32_t> lines(size_);
  std::size_t group = 0;
  std::size_t codeFirstGroup = 0;
  std::size_t groupFirstEntry = 0;
  for (std::size_t index = 0; index < size_; ++index) {
    const Row& current = row(order[index]);
    const bool newCode = index == 0 || !SameCode(current, row(order[index - 1]));
    if (newCode || current.gate != row(order[index - 1]).gate) {
      if (newCode) codeFirstGroup = group;
      groupFirstEntry = index;
      groups[group++].gate = current.gate;
    }
    entries[index] = current.entry;
    lines[index] = current.line;
    groups[group - 1].entries = entries.subspan(groupFirstEntry, index + 1 - groupFirstEntry);
    const bool codeEnds = index + 1 == size_ || !SameCode(current, row(order[index + 1]));
    if (codeEnds) {
      current.codes->find(current.code)->second =
          groups.subspan(codeFirstGroup, group - codeFirstGroup);
    }
  }
  data.lines.triggers.Keep(entries.data(), std::move(lines));
}

}  // namespace veltra
