// Transparent hashing and equality for text-keyed hash tables, so that tables keyed by
// std::string (or by views of stored text) can be searched with a std::string_view without
// building a string. Tuned for the short codes the tables hold: both are inline, with no call
// into the library for a few bytes. A text of up to 16 bytes is hashed by a word or two, a longer
// one by a plain FNV-1a; the Boost tables mix the hash further (it does not claim to avalanche),
// so its low bits need not be uniform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace veltra {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    const std::size_t size = text.size();
    const char* bytes = text.data();
    if (size > 16) {
      uint64_t hash = 0xcbf29ce484222325u;
      for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
      }
      return static_cast<std::size_t>(hash);
    }
    // A short text by whole words: two that overlap for 8 to 16 bytes, two half words for 4 to
    // 7, the bytes themselves below that; the length keeps apart texts the overlap would not.
    uint64_t first = 0;
    uint64_t last = 0;
    if (size >= 8) {
      std::memcpy(&first, bytes, 8);
      std::memcpy(&last, bytes + size - 8, 8);
    } else if (size >= 4) {
      uint32_t low;
      uint32_t high;
      std::memcpy(&low, bytes, 4);
      std::memcpy(&high, bytes + size - 4, 4);
      first = low;
      last = high;
    } else {
      for (std::size_t i = 0; i < size; ++i) {
        first |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
      }
    }
    const uint64_t hash = (first * 0x9E3779B97F4A7C15u) ^ (last + size) * 0xC2B2AE3D27D4EB4Fu;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
  }
};

struct StringEqual {
  using is_transparent = void;
  // Short texts by overlapping words, as the hash reads them: two words for 8 to 16 bytes, two
  // half words for 4 to 7, the first, middle and last byte below that; no loop over the bytes.
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (size > 16) return std::memcmp(x, y, size) == 0;
    if (size >= 8) {
      return ((Word<uint64_t>(x) ^ Word<uint64_t>(y)) |
              (Word<uint64_t>(x + size - 8) ^ Word<uint64_t>(y + size - 8))) == 0;
    }
    if (size >= 4) {
      return ((Word<uint32_t>(x) ^ Word<uint32_t>(y)) |
              (Word<uint32_t>(x + size - 4) ^ Word<uint32_t>(y + size - 4))) == 0;
    }
    if (size == 0) return true;
    return x[0] == y[0] && x[size / 2] == y[size / 2] && x[size - 1] == y[size - 1];
  }

 private:
  template <typename Unsigned>
  static Unsigned Word(const char* at) {
    Unsigned value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }
};

}  // namespace veltra
