#include "plugin/schema_document.h"

#include <string_view>

#include "modes/method_registry.h"
#include "records/field_properties.h"
#include "util/field_types.h"

namespace veltra {
namespace {

void WriteMember(SchemaWriter& writer, std::string_view key, std::string_view text) {
  WriteKey(writer, key);
  WriteText(writer, text);
}

std::string_view TypeName(std::string_view item) {
  switch (FieldTypeOf(item)) {
    case FieldType::kSingle:
      return "string";
    case FieldType::kMulti:
      return "stringarray";
    case FieldType::kNotListed:
      break;
  }
  return "default";
}

// {"Name":..,"Type":..} left open for further members.
void StartField(SchemaWriter& writer, std::string_view name, std::string_view type) {
  writer.StartObject();
  WriteMember(writer, "Name", name);
  WriteMember(writer, "Type", type);
}

void WriteFixedField(SchemaWriter& writer, std::string_view name, std::string_view type) {
  StartField(writer, name, type);
  writer.EndObject();
}

void WriteInputSpellFields(SchemaWriter& writer) {
  WriteKey(writer, "InputSpellFields");
  writer.StartArray();
  WriteFixedField(writer, "Id", "string");
  writer.EndArray();
}

void WriteInputEpisodeFields(SchemaWriter& writer, const IModeProcessor& mode) {
  WriteKey(writer, "InputEpisodeFields");
  writer.StartArray();
  StartField(writer, "Id", "string");
  WriteMember(writer, "required", "true");
  writer.EndObject();
  for (const std::string& name : mode.InputEpisodeFields()) {
    StartField(writer, name, TypeName(name));
    for (const FieldProperty& property : FieldPropertiesOf(mode.Name(), name)) {
      WriteMember(writer, property.name, property.value);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

void WriteOutputFields(SchemaWriter& writer, std::string_view key, const FieldList& names) {
  WriteKey(writer, key);
  writer.StartArray();
  WriteFixedField(writer, "Id", "string");
  WriteFixedField(writer, "Errors", "errorarray");
  for (const std::string& name : names) WriteFixedField(writer, name, TypeName(name));
  writer.EndArray();
}

void WriteMethod(SchemaWriter& writer, const IModeProcessor& mode) {
  writer.StartObject();
  WriteMember(writer, "Name", mode.Name());
  WriteMember(writer, "Description", mode.Description());
  WriteKey(writer, "MaxEpisodes");
  writer.Int(mode.MaxEpisodes());
  WriteKey(writer, "HideSpellOutput");
  writer.Bool(mode.HideSpellOutput());
  WriteInputSpellFields(writer);
  WriteInputEpisodeFields(writer, mode);
  WriteOutputFields(writer, "OutputSpellFields", mode.OutputSpellFields());
  WriteOutputFields(writer, "OutputEpisodeFields", mode.OutputEpisodeFields());
  writer.EndObject();
}

}  // namespace

void WriteSchema(SchemaWriter& writer, const ModeRegistry& modes) {
  writer.StartObject();
  WriteKey(writer, "SchemaHeader");
  writer.StartObject();
  WriteMember(writer, "Format", "SpellEpisode");
  WriteMember(writer, "Version", "1.4");
  writer.EndObject();
  WriteKey(writer, "SpellEpisode");
  writer.StartObject();
  WriteKey(writer, "Modes");
  writer.StartArray();
  for (std::string_view name : MethodNames()) {
    auto found = modes.find(name);
    if (found != modes.end() && found->second != nullptr) WriteMethod(writer, *found->second);
  }
  writer.EndArray();
  writer.EndObject();
  writer.EndObject();
}

}  // namespace veltra
