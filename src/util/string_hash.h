// Transparent hashing and equality for text-keyed hash tables, so that tables keyed by
// std::string (or by views of stored text) can be searched with a std::string_view without
// building a string. Tuned for the short codes the tables hold: both are inline, with no call
// into the library for a few bytes. The hash is a plain FNV-1a; the Boost tables mix it further
// (it does not claim to avalanche), so its low bits need not be uniform.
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
    uint64_t hash = 0xcbf29ce484222325u;
    for (char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3u;
    }
    return static_cast<std::size_t>(hash);
  }
};

struct StringEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    if (a.size() <= 16) {
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
      }
      return true;
    }
    return std::memcmp(a.data(), b.data(), a.size()) == 0;
  }
};

}  // namespace veltra
