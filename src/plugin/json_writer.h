// The compact JSON writer of replies and the schema, writing into a ReplyBuffer, with helpers that
// write texts by their length (so a text may hold any byte, NUL included). Its nesting stack
// takes memory from a pool the caller may seed with a buffer of its own (WriterScratch).
#pragma once

#include <rapidjson/allocators.h>
#include <rapidjson/writer.h>

#include <string_view>

#include "plugin/reply_buffer.h"

namespace veltra {

using JsonWriter = rapidjson::Writer<ReplyBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                     rapidjson::MemoryPoolAllocator<>>;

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

}  // namespace veltra
