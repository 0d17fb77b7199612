// Where the entries of the reference tables were read: the line of its file (counting the header
// line of the files that have one) of every code of the lists and the validation lists, and of
// every trigger and combination entry. Rules and trimpoint records carry their line themselves.
// The loader fills it, at four bytes a row, beside tables it leaves as they are, so grouping never
// reads it; the trace of a grouping does. The lines of a list are kept in the order the list
// iterates its codes, which does not change once the list is loaded. Read-only after the load;
// any number of threads may read it at once. A line of 0 means "not known" (a table built by
// hand rather than loaded).
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace veltra {

template <typename Table>
class TableLines {
 public:
  // The lines of `table`'s entries in its iteration order; empty when none were kept.
  std::span<const int32_t> Of(const Table* table) const {
    auto found = spans_.find(table);
    if (found == spans_.end()) return {};
    return std::span<const int32_t>(lines_).subspan(found->second.first, found->second.second);
  }
  // Room for `tables` tables of `lines` lines in all, so that Add never moves what it keeps.
  void Reserve(std::size_t tables, std::size_t lines) {
    spans_.reserve(tables);
    lines_.reserve(lines);
  }
  // The `count` lines of `table`, to be filled in its iteration order.
  std::span<int32_t> Add(const Table* table, std::size_t count) {
    const std::size_t first = lines_.size();
    lines_.resize(first + count);
    spans_[table] = {first, count};
    return {lines_.data() + first, count};
  }
  void Clear() {
    spans_.clear();
    lines_.clear();
  }

 private:
  boost::unordered_flat_map<const Table*, std::pair<std::size_t, std::size_t>> spans_;
  std::vector<int32_t> lines_;
};

// Lines of entries that sit side by side in memory (a block of trigger entries, the combination
// entries of one code), found by an entry's address.
template <typename Entry>
class BlockLines {
 public:
  int32_t Of(const Entry* entry) const {
    for (const Block& block : blocks_) {
      if (entry >= block.first && entry < block.first + block.lines.size()) {
        return block.lines[static_cast<std::size_t>(entry - block.first)];
      }
    }
    return 0;
  }
  void Keep(const Entry* first, std::vector<int32_t> lines) {
    blocks_.push_back({first, std::move(lines)});
  }
  void Clear() { blocks_.clear(); }

 private:
  struct Block {
    const Entry* first = nullptr;
    std::vector<int32_t> lines;
  };
  std::vector<Block> blocks_;
};

}  // namespace veltra
