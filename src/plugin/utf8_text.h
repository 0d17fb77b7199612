// Whether bytes are UTF-8 text by RapidJSON's own rule (the one its reader and writer check with:
// no overlong forms, no surrogates, nothing above U+10FFFF), read through a stream bounded by the
// length, so that a sequence cut off at the end is never read past. ASCII text is passed eight
// bytes at a time. Functions of their arguments.
#pragma once

#include <rapidjson/encodedstream.h>
#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace veltra {

inline bool IsAsciiText(const char* text, std::size_t length) {
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; i < length; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

inline bool IsUtf8Text(const char* text, std::size_t length) {
  if (IsAsciiText(text, length)) return true;
  struct Discard {
    void Put(char) {}
  } sink;
  rapidjson::MemoryStream bytes(text, length);
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
  while (in.Tell() < length) {
    if (!rapidjson::UTF8<>::Validate(in, sink)) return false;
  }
  return true;
}

}  // namespace veltra
