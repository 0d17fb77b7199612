#include "plugin/reply_document.h"

#include <span>

#include "util/field_types.h"

namespace veltra {
namespace {

const ItemRef kIdItem = ResolveItem("Id");

// The keys written here are names of the field type table (a name of the request is written only
// when it is one), so they need no check of their own.
void WriteItem(ReplyWriter& writer, const DataRecord& record, const ItemRef& item) {
  switch (item.type) {
    case FieldType::kSingle:
      if (const std::string* value = record.FindItemAt(item.slot)) {
        WriteOwnKey(writer, item.name);
        WriteText(writer, *value);
      }
      break;
    case FieldType::kMulti:
      if (const Values* values = record.FindArrayAt(item.slot)) {
        WriteOwnKey(writer, item.name);
        writer.StartArray();
        for (const std::string& value : *values) WriteText(writer, value);
        writer.EndArray();
      }
      break;
    case FieldType::kNotListed:
      break;
  }
}

void WriteItems(ReplyWriter& writer, const DataRecord& record, std::span<const ItemRef> items) {
  for (const ItemRef& item : items) WriteItem(writer, record, item);
}

void WriteExtraItems(ReplyWriter& writer, const DataRecord& record,
                     const std::vector<std::string>& names) {
  for (const std::string& name : names) WriteItem(writer, record, ResolveItem(name));
}

void WriteErrors(ReplyWriter& writer, const std::vector<ErrorEntry>& errors,
                 std::string_view level) {
  if (errors.empty()) return;
  WriteOwnKey(writer, "Errors");
  writer.StartArray();
  for (const ErrorEntry& error : errors) {
    const bool ownMessage = error.code == ErrorCode::kMessage;
    writer.StartObject();
    WriteOwnKey(writer, "Field");
    WriteText(writer, error.field);
    WriteOwnKey(writer, "Message");
    WriteText(writer, ownMessage ? std::string_view(error.text) : ErrorMessage(error.code));
    WriteOwnKey(writer, "Value");
    WriteText(writer, ownMessage ? std::string_view() : std::string_view(error.text));
    WriteOwnKey(writer, "Index");
    WriteText(writer, ownMessage ? std::string_view() : std::string_view(error.index));
    std::string_view section = SectionName(error.section);
    if (!section.empty() && section != level) {
      WriteOwnKey(writer, "Section");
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
  WriteOwnKey(writer, "Success");
  writer.Bool(spell.success);
  WriteErrors(writer, spell.errors, "spell");
  if (withOutput && spell.reportingRecord != nullptr) {
    WriteItem(writer, spell, kIdItem);
    WriteItems(writer, *spell.reportingRecord, mode->OutputSpellItems());
    WriteExtraItems(writer, *spell.reportingRecord, request.extraSpellItems);
  }
  WriteOwnKey(writer, "Episodes");
  writer.StartArray();
  for (const DataRecord& episode : spell.episodes) {
    writer.StartObject();
    WriteItem(writer, episode, kIdItem);
    WriteOwnKey(writer, "Success");
    writer.Bool(episode.success);
    WriteErrors(writer, episode.errors, "episode");
    if (withOutput) {
      WriteItems(writer, episode, mode->OutputEpisodeItems());
      WriteExtraItems(writer, episode, request.extraEpisodeItems);
    }
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
}

}  // namespace veltra
