// A view of text kept elsewhere (the text pool of the reference tables), packed into 12 bytes
// aligned to 4 instead of the 16 bytes of a std::string_view, so that a hash table of codes and
// 32-bit values needs 16 bytes a slot. It converts to std::string_view wherever one is expected;
// like a std::string_view it owns nothing, and holds texts shorter than 4 GiB.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace veltra {

class PackedText {
 public:
  PackedText() = default;
  PackedText(std::string_view text) noexcept : size_(static_cast<uint32_t>(text.size())) {
    const char* data = text.data();
    std::memcpy(address_, &data, sizeof data);
  }
  PackedText(const char* text) noexcept : PackedText(std::string_view(text)) {}

  std::string_view view() const noexcept {
    const char* data = nullptr;
    std::memcpy(&data, address_, sizeof data);
    return {data, size_};
  }
  operator std::string_view() const noexcept { return view(); }

  friend bool operator==(PackedText a, PackedText b) noexcept { return a.view() == b.view(); }

 private:
  uint32_t address_[sizeof(const char*) / sizeof(uint32_t)] = {};
  uint32_t size_ = 0;
};

}  // namespace veltra
