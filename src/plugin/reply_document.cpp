#include "plugin/reply_document.h"

#include "util/field_types.h"

namespace veltra {
namespace {

void WriteItem(ReplyWriter& writer, const DataRecord& record, std::string_view name) {
  switch (FieldTypeOf(name)) {
    case FieldType::kSingle:
      if (const std::string* value = record.FindItem(name)) {
        WriteKey(writer, name);
        WriteText(writer, *value);
      }
      break;
    case FieldType::kMulti:
      if (const Values* values = record.FindArray(name)) {
        WriteKey(writer, name);
        writer.StartArray();
        for (const std::string& value : *values) WriteText(writer, value);
        writer.EndArray();
      }
      break;
    case FieldType::kNotListed:
      break;
  }
}

void WriteItems(ReplyWriter& writer, const DataRecord& record, const FieldList& names) {
  for (const std::string& name : names) WriteItem(writer, record, name);
}

void WriteExtraItems(ReplyWriter& writer, const DataRecord& record, const rapidjson::Value* names) {
  if (names == nullptr) return;
  for (const rapidjson::Value& name : names->GetArray()) {
    if (name.IsString()) WriteItem(writer, record, TextOf(name));
  }
}

void WriteErrors(ReplyWriter& writer, const std::vector<ErrorEntry>& errors,
                 std::string_view level) {
  if (errors.empty()) return;
  WriteKey(writer, "Errors");
  writer.StartArray();
  for (const ErrorEntry& error : errors) {
    const bool ownMessage = error.code == ErrorCode::kMessage;
    writer.StartObject();
    WriteKey(writer, "Field");
    WriteText(writer, error.field);
    WriteKey(writer, "Message");
    WriteText(writer, ownMessage ? std::string_view(error.text) : ErrorMessage(error.code));
    WriteKey(writer, "Value");
    WriteText(writer, ownMessage ? std::string_view() : std::string_view(error.text));
    WriteKey(writer, "Index");
    WriteText(writer, ownMessage ? std::string_view() : std::string_view(error.index));
    std::string_view section = SectionName(error.section);
    if (!section.empty() && section != level) {
      WriteKey(writer, "Section");
      WriteText(writer, section);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace

void WriteReply(ReplyWriter& writer, const SpellRecord& spell, const GroupingRequest& request,
                const IModeProcessor* mode, bool grouped) {
  const bool withOutput = mode != nullptr && grouped;
  writer.StartObject();
  WriteKey(writer, "Success");
  writer.Bool(spell.success);
  WriteErrors(writer, spell.errors, "spell");
  if (withOutput && spell.reportingRecord != nullptr) {
    WriteItem(writer, spell, "Id");
    WriteItems(writer, *spell.reportingRecord, mode->OutputSpellFields());
    WriteExtraItems(writer, *spell.reportingRecord, request.extraSpellItems);
  }
  WriteKey(writer, "Episodes");
  writer.StartArray();
  for (const DataRecord& episode : spell.episodes) {
    writer.StartObject();
    WriteItem(writer, episode, "Id");
    WriteKey(writer, "Success");
    writer.Bool(episode.success);
    WriteErrors(writer, episode.errors, "episode");
    if (withOutput) {
      WriteItems(writer, episode, mode->OutputEpisodeFields());
      WriteExtraItems(writer, episode, request.extraEpisodeItems);
    }
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
}

}  // namespace veltra
