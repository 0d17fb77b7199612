// The compact JSON writer of replies and the schema, writing into a ReplyBuffer, with helpers that
// write texts by their length (so a text may hold any byte, NUL included). Its nesting stack
// takes memory from a pool the caller may seed with a buffer of its own (WriterScratch).
#pragma once

#include <rapidjson/allocators.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "plugin/reply_buffer.h"
#include "plugin/utf8_text.h"

namespace veltra {

// RapidJSON's compact writer, which also notes a text that is not UTF-8 (bytes from a request
// that RapidJSON's reader let through, such as an escaped lone low surrogate): such a document is
// not JSON text, and the caller writes another in its place.
class JsonWriter : public rapidjson::Writer<ReplyBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                            rapidjson::MemoryPoolAllocator<>> {
 public:
  using Base = rapidjson::Writer<ReplyBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                 rapidjson::MemoryPoolAllocator<>>;
  using Base::Base;

  bool String(const char* text, rapidjson::SizeType length, bool = false) {
    Note(text, length);
    return Text(text, length);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool = false) {
    Note(text, length);
    return Text(text, length);
  }
  // A key the caller knows to be UTF-8 (one of the system's own names), written unchecked.
  bool OwnKey(const char* text, rapidjson::SizeType length) { return Text(text, length); }
  // A text written so far was not UTF-8.
  bool wroteInvalidText() const { return invalidText_; }

 private:
  // As RapidJSON's String, but a text that needs no escape (no control character, quote or
  // backslash; other bytes RapidJSON copies as they are) is copied whole rather than byte by byte.
  bool Text(const char* text, rapidjson::SizeType length) {
    Prefix(rapidjson::kStringType);
    if (!NeedsEscape(text, length)) {
      os_->Put('"');
      os_->PutText(text, length);
      os_->Put('"');
      return EndValue(true);
    }
    return EndValue(WriteString(text, length));
  }
  // Eight bytes at a time: a byte below 0x20, or one equal to a quote or a backslash (a zero byte
  // after an exclusive or), sets the high bit of its lane.
  static bool NeedsEscape(const char* text, rapidjson::SizeType length) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const auto below = [](uint64_t word, uint64_t limit) {
      return (word - kOnes * limit) & ~word & kHigh;
    };
    rapidjson::SizeType i = 0;
    for (; i + 8 <= length; i += 8) {
      uint64_t word;
      std::memcpy(&word, text + i, sizeof word);
      if (below(word, 0x20) | below(word ^ (kOnes * '"'), 1) | below(word ^ (kOnes * '\\'), 1)) {
        return true;
      }
    }
    for (; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x20 || byte == '"' || byte == '\\') return true;
    }
    return false;
  }
  void Note(const char* text, rapidjson::SizeType length) {
    if (!invalidText_) invalidText_ = !IsUtf8Text(text, length);
  }

  bool invalidText_ = false;
};

// A writer whose nesting stack lives in a buffer of its own (spilling to the heap only for
// documents nested deeper than the buffer holds).
class ScratchJsonWriter {
 public:
  // cppcheck-suppress uninitMemberVar ; buffer_ is the pool's storage, written before it is read
  explicit ScratchJsonWriter(ReplyBuffer& out)
      : pool_(buffer_, sizeof(buffer_)), writer_(out, &pool_) {}
  JsonWriter& writer() { return writer_; }

 private:
  alignas(8) char buffer_[1024];
  rapidjson::MemoryPoolAllocator<> pool_;
  JsonWriter writer_;
};

inline void WriteText(JsonWriter& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

inline void WriteKey(JsonWriter& writer, std::string_view key) {
  writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

// A key that is one of the system's own names (ASCII).
inline void WriteOwnKey(JsonWriter& writer, std::string_view key) {
  writer.OwnKey(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

}  // namespace veltra
