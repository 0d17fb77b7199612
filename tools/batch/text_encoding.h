// The character encodings of activity extracts: UTF-8 (what the grouper's documents are made of)
// and Windows-1252, in which many hospital systems still write their extracts. A cell is checked
// for UTF-8, or converted to it from Windows-1252. Functions of their arguments; no state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veltra::tool {

enum class TextEncoding { kUtf8, kWindows1252 };

// The encoding a name stands for ("utf-8", "windows-1252", "cp1252", any letter case), or none.
std::optional<TextEncoding> EncodingNamed(std::string_view name);

// Whether every byte of `text` is ASCII (eight bytes at a time).
bool IsAscii(std::string_view text);

// The offset of the first byte of `text` that does not belong to a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF are not well-formed), or npos.
std::size_t FirstInvalidUtf8(std::string_view text);

// Converts `text` from Windows-1252 to UTF-8 in place. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number.
void Windows1252ToUtf8(std::string& text);

}  // namespace veltra::tool
