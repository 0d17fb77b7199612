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
    return Text(text, length, true);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool = false) {
    return Text(text, length, true);
  }
  // A key the caller knows to be UTF-8 with nothing to escape (one of the system's own names),
  // written unchecked.
  bool OwnKey(const char* text, rapidjson::SizeType length) {
    Prefix(rapidjson::kStringType);
    os_->PutQuoted(text, length);
    return EndValue(true);
  }
  // A text written so far was not UTF-8.
  bool wroteInvalidText() const { return invalidText_; }

 private:
  // As RapidJSON's String, but a text that needs no escape (no control character, quote or
  // backslash; other bytes RapidJSON copies as they are) is copied whole rather than byte by byte.
  // One pass over the text tells both whether it needs an escape and whether it is all ASCII
  // (only text that is not is checked for UTF-8, when `check` asks for it).
  bool Text(const char* text, rapidjson::SizeType length, bool check) {
    Prefix(rapidjson::kStringType);
    const uint64_t kinds = Kinds(text, length);
    if (check && (kinds & kNotAscii) != 0 && !invalidText_) {
      invalidText_ = !IsUtf8Text(text, length);
    }
    if ((kinds & kNeedsEscape) == 0) {
      os_->PutQuoted(text, length);
      return EndValue(true);
    }
    return EndValue(WriteString(text, length));
  }

  static constexpr uint64_t kNeedsEscape = 1;
  static constexpr uint64_t kNotAscii = 2;
  // Eight bytes at a time: a byte below 0x20, or one equal to a quote or a backslash (a zero byte
  // after an exclusive or), sets the high bit of its lane in `escape`; a byte of 0x80 or more has
  // its own high bit set.
  static uint64_t Kinds(const char* text, rapidjson::SizeType length) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const auto below = [](uint64_t word, uint64_t limit) {
      return (word - kOnes * limit) & ~word & kHigh;
    };
    uint64_t escape = 0;
    uint64_t high = 0;
    rapidjson::SizeType i = 0;
    for (; i + 8 <= length; i += 8) {
      uint64_t word;
      std::memcpy(&word, text + i, sizeof word);
      escape |=
          below(word, 0x20) | below(word ^ (kOnes * '"'), 1) | below(word ^ (kOnes * '\\'), 1);
      high |= word & kHigh;
    }
    bool tailEscape = false;
    bool tailHigh = false;
    for (; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      tailEscape |= byte < 0x20 || byte == '"' || byte == '\\';
      tailHigh |= byte >= 0x80;
    }
    return (escape != 0 || tailEscape ? kNeedsEscape : 0) | (high != 0 || tailHigh ? kNotAscii : 0);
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
