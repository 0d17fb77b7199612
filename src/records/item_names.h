// The item names the grouper itself knows, each with a fixed slot, so that records can keep these
// items in place instead of searching a tree of names. One index for single-valued names, one for
// multi-valued names. Built when the library loads; read-only afterwards, safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace veltra {

// A fixed set of names with their slots 0..count-1.
class NameIndex {
 public:
  // Slot of `name`, or -1 when the set does not hold it.
  int Slot(std::string_view name) const;
  std::string_view Name(int slot) const { return names_[slot]; }
  std::size_t count() const { return count_; }

  NameIndex(const std::string_view* names, std::size_t count);

 private:
  static constexpr std::size_t kTableSize = 512;  // a power of two, well above the name counts
  static std::size_t Bucket(std::string_view name);

  const std::string_view* names_;
  std::size_t count_;
  short table_[kTableSize];
};

inline constexpr std::size_t kSingleItemSlots = 84;
inline constexpr std::size_t kMultiItemSlots = 14;

const NameIndex& SingleItemNames();
const NameIndex& MultiItemNames();

}  // namespace veltra
