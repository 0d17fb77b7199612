// Reads a parsed grouping request into a spell record. Accepts exactly the documents the
// request format allows; anything else (a root that is not an object, no "Group" string, a missing
// or non-object "Spell", a bad "Episodes..." member, a "MaxErrors" that is neither a string nor a
// 32-bit integer) is refused before the record is touched further, and the caller replies "{}".
#pragma once

#include <rapidjson/document.h>

#include <string_view>

#include "records/spell_record.h"

namespace veltra {

struct GroupingRequest {
  std::string_view group;                               // the text of "Group"
  const rapidjson::Value* extraSpellItems = nullptr;    // "ExtraSpellItems" when an array
  const rapidjson::Value* extraEpisodeItems = nullptr;  // "ExtraEpisodeItems" when an array
};

// Fills `request` and `spell` (a fresh record) from the document root; false when the document
// is not a usable request.
bool ReadGroupingRequest(const rapidjson::Value& root, GroupingRequest& request,
                         SpellRecord& spell);

inline std::string_view TextOf(const rapidjson::Value& value) {
  return {value.GetString(), value.GetStringLength()};
}

}  // namespace veltra
