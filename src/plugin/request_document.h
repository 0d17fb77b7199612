// Reads a grouping request, a JSON text, straight into a spell record as RapidJSON's reader goes
// through it (its default rules, iteratively, in place), with no document tree in between. Accepts
// exactly the documents the request format allows; anything else (a root that is not an object, no
// "Group" string, a missing or non-object "Spell", a bad "Episodes..." member, a "MaxErrors" that
// is neither a string nor a 32-bit integer) is refused, and the caller replies "{}". Of a root
// member named twice the first counts; members of the spell and its episodes are read in order
// (a later single-valued item overwrites, a later list appends). Keeps no state between calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/spell_record.h"

namespace veltra {

struct GroupingRequest {
  std::string group;                           // the text of "Group"
  std::vector<std::string> extraSpellItems;    // the texts in "ExtraSpellItems" when an array
  std::vector<std::string> extraEpisodeItems;  // the texts in "ExtraEpisodeItems" when an array

  // As a fresh request, keeping the storage.
  void Clear() {
    group.clear();
    extraSpellItems.clear();
    extraEpisodeItems.clear();
  }
};

enum class RequestReading {
  kRead,        // a grouping request: `request` and `spell` hold it
  kNotJson,     // RapidJSON's reader rejects the text
  kNotRequest,  // JSON text, but not a grouping request
};

// Reads the NUL-terminated `text` in place (it is overwritten: strings are unescaped where they
// stand) into `request` and `spell`, both fresh or cleared
// (GroupingRequest::Clear, SpellRecord::Clear): the episode records a cleared spell still holds are
// filled again in order, and those the request does not need are dropped. Unless the answer is
// kRead, what the two hold is unspecified.
RequestReading ReadGroupingRequest(char* text, GroupingRequest& request, SpellRecord& spell);

}  // namespace veltra
