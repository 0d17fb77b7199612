// Reading a grouping reply as RapidJSON parsed it: a member's text, and a member looked up by
// name. Functions of their arguments; no state.
#pragma once

#include <rapidjson/document.h>

#include <string_view>

namespace veltra::tool {

// The text of a string value; empty for any other value.
inline std::string_view TextOf(const rapidjson::Value& value) {
  return value.IsString() ? std::string_view(value.GetString(), value.GetStringLength())
                          : std::string_view();
}

// The member `name` of an object; null when absent or when `object` is not an object.
inline const rapidjson::Value* Member(const rapidjson::Value& object, std::string_view name) {
  if (!object.IsObject()) return nullptr;
  auto found = object.FindMember(rapidjson::Value(
      rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size()))));
  return found == object.MemberEnd() ? nullptr : &found->value;
}

}  // namespace veltra::tool
