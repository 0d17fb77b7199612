// Writes the reply document of a grouped (or refused) request: "Success", the spell's "Errors",
// the spell-level output items from the reporting record, and "Episodes" with each episode's
// "Id", "Success", "Errors" and output items. Items are written by the field type table: a name
// the table lacks is never written, an absent item is skipped.
#pragma once

#include "modes/mode_processor.h"
#include "plugin/json_writer.h"
#include "plugin/request_document.h"
#include "records/spell_record.h"

namespace veltra {

using ReplyWriter = JsonWriter;

// `mode` is the method found for the request (null when none); `grouped` whether its Group
// returned true.
void WriteReply(ReplyWriter& writer, const SpellRecord& spell, const GroupingRequest& request,
                const IModeProcessor* mode, bool grouped);

}  // namespace veltra
