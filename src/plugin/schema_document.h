// Writes the schema document: the header, then one method object per registered method in the
// order of MethodNames ("APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"; a name that is not
// registered is skipped), each with its episode limit, whether spell output is hidden, and its
// input and output items with their field types; episode input items also carry their field
// properties. The document depends only on the registry and the field dictionary, so it is the same
// on every call.
#pragma once

#include "plugin/json_writer.h"
#include "plugin/mode_registry.h"

namespace veltra {

using SchemaWriter = JsonWriter;

void WriteSchema(SchemaWriter& writer, const ModeRegistry& modes);

}  // namespace veltra
