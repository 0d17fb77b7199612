// Writes how many entries each of the seven reference tables holds, as one JSON document:
//   {"Tables":[{"File":"ValidationLists.csv.enc","Entries":{"lists":30,"codes":1347}},...]}
// one object per file in loading order; "Entries" names each count in the words a person reads
// ("lists", "codes", "rule sets", "rules", "stages", "groups", "entries",
// "error group descriptions", "HRGs"), in a fixed order per file.
#pragma once

#include "plugin/json_writer.h"
#include "refdata/reference_data.h"

namespace veltra {

void WriteTableCounts(JsonWriter& writer, const ReferenceData& data);

}  // namespace veltra
