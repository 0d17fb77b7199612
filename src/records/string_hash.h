// Transparent hashing and equality for text-keyed hash tables, so that tables keyed by
// std::string can be searched with a std::string_view without building a string.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace veltra {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

struct StringEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

}  // namespace veltra
