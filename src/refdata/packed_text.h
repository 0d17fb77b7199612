// A text of a reference table key packed into 12 bytes aligned to 4 instead of the 16 bytes of a
// std::string_view, so that a hash table of codes and 32-bit values needs 16 bytes a slot. A text
// of up to kInlineBytes bytes (every code of the lists) is held in the 12 bytes themselves, so
// that finding a code in a table reads the slot and no text kept elsewhere; a longer one is a view
// of text kept elsewhere (the text pool of the reference tables), shorter than 3 GiB, and owns
// nothing. It converts to std::string_view wherever one is expected: the view of a held text
// points into the PackedText itself, so it is valid while that PackedText stays where it is (a key
// of a table that no longer changes, or a named variable), never after a temporary one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace veltra {

class PackedText {
 public:
  static constexpr std::size_t kInlineBytes = 11;

  PackedText() = default;
  PackedText(std::string_view text) noexcept {
    if (text.size() <= kInlineBytes) {
      if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
      bytes_[kTagByte] = static_cast<unsigned char>(kHeldTag | text.size());
      return;
    }
    const char* data = text.data();
    const auto size = static_cast<uint32_t>(text.size());
    std::memcpy(bytes_, &data, sizeof data);
    std::memcpy(bytes_ + sizeof data, &size, sizeof size);
  }
  PackedText(const char* text) noexcept : PackedText(std::string_view(text)) {}

  std::string_view view() const noexcept {
    const unsigned char tag = bytes_[kTagByte];
    if (tag >= kHeldTag) {
      return {reinterpret_cast<const char*>(bytes_), static_cast<std::size_t>(tag & kSizeBits)};
    }
    const char* data = nullptr;
    uint32_t size = 0;
    std::memcpy(&data, bytes_, sizeof data);
    std::memcpy(&size, bytes_ + sizeof data, sizeof size);
    return {data, size};
  }
  operator std::string_view() const noexcept { return view(); }
  friend bool operator==(const PackedText& a, const PackedText& b) noexcept {
    return a.view() == b.view();
  }

 private:
  // The last byte is the top byte of a view's 32-bit size (little-endian, below 0xC0 for a size
  // under 3 GiB), or the tag of a held text with its size in the low bits.
  static constexpr std::size_t kTagByte = 11;
  static constexpr unsigned char kHeldTag = 0xC0;
  static constexpr unsigned char kSizeBits = 0x0F;
  static_assert(sizeof(const char*) + sizeof(uint32_t) == 12 && kInlineBytes < kSizeBits);
  static_assert(std::endian::native == std::endian::little);

  alignas(4) unsigned char bytes_[12] = {};
};

}  // namespace veltra
