// The items of one record by name: a map from name to value with the operations of an ordered
// map that grouping code and tests use ([] creates, find/count/at look, erase, iteration). Names
// the grouper knows (a NameIndex) live in fixed slots, every other name in an ordered tree, so the
// common items need no search of a tree and no allocation of their own. A reference to a value
// stays valid until that item is erased, whatever else is added. Iteration visits the known names
// in slot order, then the others by name.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "util/item_names.h"

namespace veltra {

// Which of `kSlots` slots are taken, one bit a slot, with the next taken slot found a word at a
// time.
template <std::size_t kSlots>
class SlotSet {
 public:
  void set(std::size_t slot) { words_[slot / 64] |= Bit(slot); }
  void reset(std::size_t slot) { words_[slot / 64] &= ~Bit(slot); }
  void reset() { words_.fill(0); }
  bool test(std::size_t slot) const { return (words_[slot / 64] & Bit(slot)) != 0; }
  bool none() const {
    for (uint64_t word : words_) {
      if (word != 0) return false;
    }
    return true;
  }
  std::size_t count() const {
    std::size_t taken = 0;
    for (uint64_t word : words_) taken += static_cast<std::size_t>(std::popcount(word));
    return taken;
  }
  // The first taken slot at `slot` or after it, or kSlots when there is none.
  std::size_t Next(std::size_t slot) const {
    for (std::size_t word = slot / 64; word < kWords; ++word) {
      uint64_t bits = words_[word];
      if (word == slot / 64) bits &= ~uint64_t{0} << (slot % 64);
      if (bits != 0) return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    }
    return kSlots;
  }

 private:
  static constexpr std::size_t kWords = (kSlots + 63) / 64;
  static uint64_t Bit(std::size_t slot) { return uint64_t{1} << (slot % 64); }
  std::array<uint64_t, kWords> words_{};
};

template <typename T, std::size_t kSlots, const NameIndex& kNames>
class ItemStore {
 public:
  using Entry = std::pair<std::string_view, const T&>;
  static constexpr std::size_t kKeptCapacity = 256;

  class const_iterator {
   public:
    Entry operator*() const {
      if (slot_ < kSlots) return {kNames.Name(static_cast<int>(slot_)), store_->known_[slot_]};
      return {other_->first, other_->second};
    }
    const_iterator& operator++() {
      if (slot_ < kSlots) {
        slot_ = store_->NextPresent(slot_ + 1);
      } else {
        ++other_;
      }
      return *this;
    }
    bool operator==(const const_iterator& other) const {
      return slot_ == other.slot_ && (slot_ < kSlots || other_ == other.other_);
    }

   private:
    friend class ItemStore;
    const ItemStore* store_ = nullptr;
    std::size_t slot_ = kSlots;
    typename std::map<std::string, T, std::less<>>::const_iterator other_;
  };

  ItemStore() = default;
  ItemStore(std::initializer_list<std::pair<std::string_view, T>> entries) { *this = entries; }
  ItemStore& operator=(std::initializer_list<std::pair<std::string_view, T>> entries) {
    clear();
    for (const auto& [name, value] : entries) (*this)[name] = value;
    return *this;
  }

  // The value of `name`, created empty when absent.
  // Inline, so that a name written in the code resolves to its slot while compiling.
  [[gnu::always_inline]] T& operator[](std::string_view name) {
    const int slot = kNames.Slot(name);
    if (slot >= 0) {
      present_.set(static_cast<std::size_t>(slot));
      return known_[static_cast<std::size_t>(slot)];
    }
    return Other(name);
  }

  // The value of `name`, or null when absent; creates nothing.
  [[gnu::always_inline]] T* Find(std::string_view name) {
    return const_cast<T*>(static_cast<const ItemStore*>(this)->Find(name));
  }
  [[gnu::always_inline]] const T* Find(std::string_view name) const {
    const int slot = kNames.Slot(name);
    if (slot >= 0) {
      const auto index = static_cast<std::size_t>(slot);
      return present_.test(index) ? &known_[index] : nullptr;
    }
    return FindOther(name);
  }

  // The value in known slot `slot` (kNames.Slot of its name, resolved beforehand), or null when
  // absent: no search of the names at all.
  T* FindAt(std::size_t slot) { return present_.test(slot) ? &known_[slot] : nullptr; }
  const T* FindAt(std::size_t slot) const { return present_.test(slot) ? &known_[slot] : nullptr; }
  std::size_t count(std::string_view name) const { return Find(name) != nullptr ? 1 : 0; }
  const T& at(std::string_view name) const {
    const T* value = Find(name);
    if (value == nullptr) throw std::out_of_range("no item " + std::string(name));
    return *value;
  }
  T& at(std::string_view name) {
    return const_cast<T&>(static_cast<const ItemStore*>(this)->at(name));
  }

  std::size_t erase(std::string_view name) {
    const int slot = kNames.Slot(name);
    if (slot < 0) {
      auto found = others_.find(name);
      if (found == others_.end()) return 0;
      others_.erase(found);
      return 1;
    }
    const auto index = static_cast<std::size_t>(slot);
    if (!present_.test(index)) return 0;
    present_.reset(index);
    known_[index] = T{};
    return 1;
  }

  // Removes every item. The known slots keep the storage of small values (a text of up to
  // kKeptCapacity bytes, a list of up to kKeptCapacity elements) for the next values to use.
  void clear() {
    for (std::size_t slot = NextPresent(0); slot < kSlots; slot = NextPresent(slot + 1)) {
      T& value = known_[slot];
      if (value.capacity() > kKeptCapacity) {
        T().swap(value);
      } else {
        value.clear();
      }
    }
    present_.reset();
    others_.clear();
  }

  bool empty() const { return present_.none() && others_.empty(); }
  std::size_t size() const { return present_.count() + others_.size(); }

  const_iterator begin() const {
    const_iterator position;
    position.store_ = this;
    position.slot_ = NextPresent(0);
    position.other_ = others_.begin();
    return position;
  }
  const_iterator end() const {
    const_iterator position;
    position.store_ = this;
    position.slot_ = kSlots;
    position.other_ = others_.end();
    return position;
  }

 private:
  // The names the grouper does not know, in the tree.
  [[gnu::noinline]] T& Other(std::string_view name) {
    auto position = others_.lower_bound(name);
    if (position == others_.end() || position->first != name) {
      position = others_.emplace_hint(position, std::string(name), T{});
    }
    return position->second;
  }
  [[gnu::noinline]] const T* FindOther(std::string_view name) const {
    auto found = others_.find(name);
    return found == others_.end() ? nullptr : &found->second;
  }

  std::size_t NextPresent(std::size_t slot) const { return present_.Next(slot); }

  std::array<T, kSlots> known_{};
  SlotSet<kSlots> present_;
  std::map<std::string, T, std::less<>> others_;
};

}  // namespace veltra
