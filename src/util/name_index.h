// A fixed set of names, each with its slot 0..count-1, found by an open-addressing table built at
// compile time: Slot gives a name's slot (or -1) by exact, case-sensitive comparison, without
// touching the heap. The names must outlive the index (they are constants in practice). A built
// index never changes, so any number of threads may read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace veltra {

class NameIndex {
 public:
  template <std::size_t kCount>
  constexpr explicit NameIndex(const std::array<std::string_view, kCount>& names)
      : names_(names.data()), count_(kCount) {
    static_assert(kCount < kTableSize / 2);
    for (short& entry : table_) entry = -1;
    for (std::size_t slot = 0; slot < kCount; ++slot) {
      std::size_t bucket = Bucket(names[slot]);
      while (table_[bucket] >= 0) bucket = (bucket + 1) & (kTableSize - 1);
      table_[bucket] = static_cast<short>(slot);
    }
  }

  // Slot of `name`, or -1 when the set does not hold it.
  constexpr int Slot(std::string_view name) const {
    for (std::size_t bucket = Bucket(name);; bucket = (bucket + 1) & (kTableSize - 1)) {
      const short slot = table_[bucket];
      if (slot < 0) return -1;
      if (SameText(names_[slot], name)) return slot;
    }
  }

  constexpr std::string_view Name(int slot) const { return names_[slot]; }
  constexpr std::size_t count() const { return count_; }

 private:
  static constexpr std::size_t kTableSize = 512;  // a power of two, well above the name counts

  static constexpr std::size_t Bucket(std::string_view name) {
    if (name.empty()) return 0;
    const auto byte = [&](std::size_t i) -> std::size_t {
      return static_cast<unsigned char>(name[i]);
    };
    std::size_t hash = name.size() * 0x9E37u;
    hash ^= byte(0) * 0x85EBu + byte(name.size() - 1) * 0xC2B2u + byte(name.size() / 2) * 0x27D4u;
    if (name.size() > 3) hash += byte(3) * 0x1657u;
    return (hash ^ (hash >> 9)) & (kTableSize - 1);
  }

  static constexpr bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (!std::is_constant_evaluated()) return SameBytes(a.data(), b.data(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  // Equal bytes, eight at a time (the last word overlapping the one before): the names are short,
  // and a call into the library would cost more than the comparison.
  static bool SameBytes(const char* a, const char* b, std::size_t size) {
    if (size < 8) {
      for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) return false;
      }
      return true;
    }
    const auto word = [](const char* at) {
      uint64_t value;
      std::memcpy(&value, at, sizeof value);
      return value;
    };
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      if (word(a + i) != word(b + i)) return false;
    }
    return word(a + size - 8) == word(b + size - 8);
  }

  const std::string_view* names_;
  std::size_t count_;
  short table_[kTableSize] = {};
};

}  // namespace veltra
