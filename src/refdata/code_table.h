// The table of a list or validation list: codes to 32-bit values. Nearly every code of the lists
// has four bytes; those are keyed by their bytes as one 32-bit word, 8 bytes a slot, so that the
// tables a grouping reads take half the cache they would as texts. Any other code is a PackedText
// (16 bytes a slot with its value; see packed_text.h). It offers what the loaders, the grouping
// code and the tests use of a hash map: FindValue, try_emplace, [], at, ==, and iteration over
// entries of a view of the code and its value (the four-byte codes first, in no set order). Views
// of codes and pointers to values last until the table next changes. Any number of threads may
// read a table at once while nothing changes it.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "refdata/packed_text.h"
#include "util/string_hash.h"

namespace veltra {

class CodeTable {
  struct WordHash {
    std::size_t operator()(uint32_t word) const noexcept {
      const uint64_t hash = uint64_t{word} * 0x9E3779B97F4A7C15u;
      return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
  };
  using Words = boost::unordered_flat_map<uint32_t, int32_t, WordHash>;
  using Texts = boost::unordered_flat_map<PackedText, int32_t, StringHash, StringEqual>;

  static constexpr std::size_t kWordBytes = sizeof(uint32_t);
  static uint32_t WordOf(std::string_view code) {
    uint32_t word;
    std::memcpy(&word, code.data(), sizeof word);
    return word;
  }
  static std::string_view TextOf(const uint32_t& word) {
    return {reinterpret_cast<const char*>(&word), kWordBytes};
  }

 public:
  using mapped_type = int32_t;

  template <bool kConst>
  class Iterator {
    using WordsAt = std::conditional_t<kConst, Words::const_iterator, Words::iterator>;
    using TextsAt = std::conditional_t<kConst, Texts::const_iterator, Texts::iterator>;

   public:
    // A code and its value, as a structured binding takes it: `for (auto&& [code, value] : t)`.
    struct Entry {
      std::string_view first;
      std::conditional_t<kConst, const int32_t, int32_t>& second;
    };
    Entry operator*() const {
      if (word_ != wordsEnd_) return {TextOf(word_->first), word_->second};
      return {text_->first.view(), text_->second};
    }
    Iterator& operator++() {
      if (word_ != wordsEnd_) {
        ++word_;
      } else {
        ++text_;
      }
      return *this;
    }
    bool operator==(const Iterator& other) const {
      return word_ == other.word_ && text_ == other.text_;
    }

   private:
    friend class CodeTable;
    Iterator(WordsAt word, WordsAt wordsEnd, TextsAt text)
        : word_(word), wordsEnd_(wordsEnd), text_(text) {}
    WordsAt word_;
    WordsAt wordsEnd_;
    TextsAt text_;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  CodeTable() = default;
  CodeTable(std::initializer_list<std::pair<std::string_view, int32_t>> entries) {
    *this = entries;
  }
  CodeTable& operator=(std::initializer_list<std::pair<std::string_view, int32_t>> entries) {
    clear();
    for (const auto& [code, value] : entries) try_emplace(code, value);
    return *this;
  }

  std::size_t size() const { return words_.size() + texts_.size(); }
  bool empty() const { return words_.empty() && texts_.empty(); }
  void clear() {
    words_.clear();
    texts_.clear();
  }

  iterator begin() { return {words_.begin(), words_.end(), texts_.begin()}; }
  iterator end() { return {words_.end(), words_.end(), texts_.end()}; }
  const_iterator begin() const { return {words_.begin(), words_.end(), texts_.begin()}; }
  const_iterator end() const { return {words_.end(), words_.end(), texts_.end()}; }

  // The value of `code`, or null when the table lacks it.
  const int32_t* FindValue(std::string_view code) const {
    if (code.size() == kWordBytes) {
      auto found = words_.find(WordOf(code));
      return found == words_.end() ? nullptr : &found->second;
    }
    auto found = texts_.find(code);
    return found == texts_.end() ? nullptr : &found->second;
  }
  int32_t* FindValue(std::string_view code) {
    return const_cast<int32_t*>(static_cast<const CodeTable*>(this)->FindValue(code));
  }
  bool contains(std::string_view code) const { return FindValue(code) != nullptr; }

  // Adds `code` with `value` when absent; its value, and whether it was added. A code that is
  // neither four bytes long nor held by a PackedText is kept as a view: its text must outlive
  // the table.
  std::pair<int32_t*, bool> try_emplace(std::string_view code, int32_t value = 0) {
    if (code.size() == kWordBytes) {
      auto [slot, added] = words_.try_emplace(WordOf(code), value);
      return {&slot->second, added};
    }
    auto [slot, added] = texts_.try_emplace(PackedText(code), value);
    return {&slot->second, added};
  }
  int32_t& operator[](std::string_view code) { return *try_emplace(code).first; }
  // The value of `code`; throws std::out_of_range when the table lacks it.
  int32_t at(std::string_view code) const {
    const int32_t* value = FindValue(code);
    if (value == nullptr) throw std::out_of_range("no code " + std::string(code));
    return *value;
  }

  friend bool operator==(const CodeTable& a, const CodeTable& b) {
    return a.words_ == b.words_ && a.texts_ == b.texts_;
  }

 private:
  Words words_;
  Texts texts_;
};

}  // namespace veltra
