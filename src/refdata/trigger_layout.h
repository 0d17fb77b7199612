// Collects the rows of a trigger file and lays them out once the file is read: the rows of each
// code together, in file order, in one block of entries and one block of groups owned by the
// ReferenceData, with consecutive rows of a code that share a gate forming one group. The rows of
// a code need not be adjacent in the file (when they are, as they mostly are, nothing is sorted).
// Rows wait in fixed blocks that are never copied, and the layout orders row numbers rather than
// rows, so that loading a large file needs little memory beyond the tables themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "refdata/reference_data.h"

namespace veltra {

class TriggerLayout {
 public:
  // `code` must be the key of the code in `codes` (a stored text), so that its address tells the
  // codes of one map apart; `codes` must not move before LayOut.
  // `line` is the row's line in its file.
  void Add(CodeMap& codes, std::string_view code, const RuleSet* gate, const TriggerEntry& entry,
           int32_t line = 0);

  // Stores the groups with `data`, sets every code's groups in its code map and keeps the line of
  // every entry in `data.lines`.
  void LayOut(ReferenceData& data) const;

 private:
  struct Row {
    CodeMap* codes = nullptr;
    std::string_view code;
    const RuleSet* gate = nullptr;
    TriggerEntry entry;
    int32_t line = 0;
  };
  static constexpr std::size_t kBlockRows = 4096;

  const Row& row(std::size_t index) const {
    return blocks_[index / kBlockRows][index % kBlockRows];
  }
  static bool SameCode(const Row& a, const Row& b);
  std::vector<uint32_t> Order() const;

  std::vector<std::unique_ptr<Row[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace veltra
