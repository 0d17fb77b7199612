// Storage for the code and HRG texts of the reference tables. Every stored text is copied once
// into blocks that never move or shrink, so a view returned by Store stays valid for as long as
// the pool (or the pool it is moved into) lives. Texts are exact byte strings: any byte, NUL
// included. Not copyable: a copy would leave the views of its tables pointing into the original.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace veltra {

class TextPool {
 public:
  TextPool() = default;
  TextPool(const TextPool&) = delete;
  TextPool& operator=(const TextPool&) = delete;
  TextPool(TextPool&& other) noexcept;
  TextPool& operator=(TextPool&& other) noexcept;

  // A view of a stored copy of `text`; the empty text needs no storage.
  std::string_view Store(std::string_view text);

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // the unused end of the last ordinary block
  std::size_t left_ = 0;  // bytes left there
};

}  // namespace veltra
