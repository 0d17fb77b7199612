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

void TriggerLayout::LayOut(ReferenceData& data) const {
  // Row numbers ordered by code (map, then the address of the stored key), file order within a
  // code.
  std::vector<uint32_t> order(size_);
  std::iota(order.begin(), order.end(), uint32_t{0});
  std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
    const Row& first = row(a);
    const Row& second = row(b);
    if (first.codes != second.codes) {
      return std::less<const CodeMap*>()(first.codes, second.codes);
    }
    if (first.code.data() != second.code.data()) {
      return std::less<const char*>()(first.code.data(), second.code.data());
    }
    return a < b;
  });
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
