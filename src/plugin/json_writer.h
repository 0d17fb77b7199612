// The compact JSON writer of replies and the schema, writing into a ReplyBuffer, with helpers that
// write texts by their length (so a text may hold any byte, NUL included).
#pragma once

#include <rapidjson/writer.h>

#include <string_view>

#include "plugin/reply_buffer.h"

namespace veltra {

using JsonWriter = rapidjson::Writer<ReplyBuffer>;

inline void WriteText(JsonWriter& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

inline void WriteKey(JsonWriter& writer, std::string_view key) {
  writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

}  // namespace veltra
