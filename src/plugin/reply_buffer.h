// The character sink over a caller's buffer through which replies and the schema are written. It
// stores what fits, counts every character, and ends with a NUL: when the document fits, the
// buffer holds it NUL-terminated and length() is its size plus one; when it does not, the buffer
// holds its first capacity-1 characters and a NUL and length() is the full document size. Nothing
// is ever written outside [data, data + capacity). A null buffer counts as a capacity of 0: the
// document is only counted. Usable as a RapidJSON output stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace veltra {

class ReplyBuffer {
 public:
  using Ch = char;

  ReplyBuffer(char* data, uint64_t capacity) : data_(data), capacity_(data ? capacity : 0) {}

  void Put(char c) {
    if (length_ < capacity_) data_[length_] = c;
    ++length_;
  }
  // Put of each of `size` characters, in one copy.
  void PutText(const char* text, uint64_t size) {
    const uint64_t room = length_ < capacity_ ? capacity_ - length_ : 0;
    const uint64_t stored = std::min(size, room);
    if (stored > 0) std::memcpy(data_ + length_, text, stored);
    length_ += size;
  }
  // Put of a quote, each of `size` characters and a quote. A short text where the buffer has room
  // is copied in place, without a call into the library.
  void PutQuoted(const char* text, uint64_t size) {
    if (length_ < capacity_ && capacity_ - length_ >= size + 2 && size <= 16) {
      char* at = data_ + length_;
      *at++ = '"';
      CopyShort(at, text, size);
      at[size] = '"';
      length_ += size + 2;
      return;
    }
    Put('"');
    PutText(text, size);
    Put('"');
  }
  void Flush() {}

  // Once, after the outermost value closed.
  void Finish() {
    documentLength_ = length_;
    if (length_ < capacity_) {
      data_[length_] = '\0';
      ++length_;
    } else if (capacity_ > 0) {
      data_[capacity_ - 1] = '\0';
    }
  }

  // Starts again at the beginning of the buffer, as if nothing had been written.
  void Restart() {
    length_ = 0;
    documentLength_ = 0;
  }

  uint64_t length() const { return length_; }
  // After Finish: the bytes the whole document needs with its NUL, whether it fitted or not.
  uint64_t SizeNeeded() const { return documentLength_ + 1; }

 private:
  // Copies `size` (at most 16) bytes, by two overlapping words where there are eight or more.
  static void CopyShort(char* to, const char* from, uint64_t size) {
    if (size >= 8) {
      uint64_t first;
      uint64_t last;
      std::memcpy(&first, from, 8);
      std::memcpy(&last, from + size - 8, 8);
      std::memcpy(to, &first, 8);
      std::memcpy(to + size - 8, &last, 8);
      return;
    }
    for (uint64_t i = 0; i < size; ++i) to[i] = from[i];
  }

  char* data_;
  uint64_t capacity_;
  uint64_t length_ = 0;
  uint64_t documentLength_ = 0;
};

}  // namespace veltra
