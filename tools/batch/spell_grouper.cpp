#include "batch/spell_grouper.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <string_view>

#include "batch/csv_writer.h"

namespace veltra::tool {
namespace {

using RequestWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteText(RequestWriter& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void WriteKey(RequestWriter& writer, std::string_view key) {
  writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

// Appends `text` as a JSON string, escaped as RapidJSON's writer escapes it: quote, backslash and
// control characters only, the last as \b \t \n \f \r or \u00XX.
void AppendJsonText(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('"');
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + start, i - start);
    start = i + 1;
    out.push_back('\\');
    switch (c) {
      case '"':
      case '\\':
        out.push_back(static_cast<char>(c));
        break;
      case '\b':
        out.push_back('b');
        break;
      case '\t':
        out.push_back('t');
        break;
      case '\n':
        out.push_back('n');
        break;
      case '\f':
        out.push_back('f');
        break;
      case '\r':
        out.push_back('r');
        break;
      default:
        out += "u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
  }
  out.append(text.data() + start, text.size() - start);
  out.push_back('"');
}

// Values of a multi-valued item without its trailing empty ones.
void DropTrailingEmpty(std::vector<std::string_view>& values) {
  while (!values.empty() && values.back().empty()) values.pop_back();
}

// The items of one row as the members of a JSON object, each key already written as JSON text
// (`"name":`) in `keys`, in the order of the layout's items.
void AppendItems(std::string& out, const BatchLayout& layout, const std::vector<std::string>& keys,
                 const CsvRow& cells, std::vector<std::string_view>& values) {
  for (std::size_t at = 0; at < layout.items.size(); ++at) {
    const ItemColumns& item = layout.items[at];
    if (at > 0) out.push_back(',');
    out += keys[at];
    if (!item.multiValued) {
      AppendJsonText(out, cells[item.columns.front()]);
      continue;
    }
    values.clear();
    if (item.joined) {
      std::string_view text = cells[item.columns.front()];
      for (std::size_t start = 0;;) {
        std::size_t end = text.find(';', start);
        values.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
      }
    } else {
      for (std::size_t column : item.columns) values.push_back(cells[column]);
    }
    DropTrailingEmpty(values);
    out.push_back('[');
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out.push_back(',');
      AppendJsonText(out, values[i]);
    }
    out.push_back(']');
  }
}

std::string_view TextOf(const rapidjson::Value& value) {
  return value.IsString() ? std::string_view(value.GetString(), value.GetStringLength())
                          : std::string_view();
}

const rapidjson::Value* Member(const rapidjson::Value& object, std::string_view name) {
  if (!object.IsObject()) return nullptr;
  auto found = object.FindMember(rapidjson::Value(
      rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size()))));
  return found == object.MemberEnd() ? nullptr : &found->value;
}

// An output cell: a text as it is, an array of texts joined with ";", absent as empty.
void WriteValue(CsvRowWriter& out, const rapidjson::Value* value, std::string& scratch) {
  if (value == nullptr) {
    out.Cell("");
  } else if (value->IsArray()) {
    scratch.clear();
    bool first = true;
    for (const rapidjson::Value& element : value->GetArray()) {
      if (!first) scratch.push_back(';');
      first = false;
      scratch.append(TextOf(element));
    }
    out.Cell(scratch);
  } else if (value->IsBool()) {
    out.Cell(value->GetBool() ? "true" : "false");
  } else {
    out.Cell(TextOf(*value));
  }
}

const rapidjson::Value* ErrorsOf(const rapidjson::Value& record) {
  const rapidjson::Value* errors = Member(record, "Errors");
  return errors != nullptr && errors->IsArray() ? errors : nullptr;
}

std::size_t ErrorCount(const rapidjson::Value* errors) { return errors ? errors->Size() : 0; }

// Parses the reply to one spell in place (`text` ends with a NUL; null: no reply). A text that is
// not a reply to a spell (the plug-in answers "{}" only to a request it cannot read) becomes a
// reply with one "PLUGIN" error and no episodes.
void ReadReply(char* text, rapidjson::Document& reply) {
  char nothing[1] = {'\0'};
  reply.ParseInsitu(text != nullptr ? text : nothing);
  const rapidjson::Value* episodes = reply.HasParseError() ? nullptr : Member(reply, "Episodes");
  if (episodes != nullptr && episodes->IsArray()) return;
  auto& allocator = reply.GetAllocator();
  reply.SetObject();
  rapidjson::Value error(rapidjson::kObjectType);
  error.AddMember("Field", "PLUGIN", allocator);
  error.AddMember("Message", "No reply for this spell", allocator);
  rapidjson::Value errors(rapidjson::kArrayType);
  errors.PushBack(error, allocator);
  reply.AddMember("Errors", errors, allocator);
  reply.AddMember("Episodes", rapidjson::Value(rapidjson::kArrayType), allocator);
}

}  // namespace

void ChunkResult::Clear() {
  output.clear();
  errors.clear();
  traces.clear();
  traced.clear();
  rowsWritten = 0;
  rowsRejected = 0;
  summary = BatchSummary();
  rowEnds.clear();
  text.clear();
  firstLine = 0;
  rowsRead = 0;
  notes.clear();
  spells.clear();
  observed.reset();
}

SpellGrouper::SpellGrouper(const GroupingSet& set, const MethodSchema& schema,
                           const BatchLayout& layout, const GrouperSettings& settings)
    : set_(set),
      schema_(schema),
      layout_(layout),
      settings_(settings),
      replyMemory_(std::size_t{1} << 16),
      replyPool_(replyMemory_.data(), replyMemory_.size()) {
  for (const ItemColumns& item : layout_.items) {
    std::string key;
    AppendJsonText(key, item.name);
    itemKeys_.push_back(key + ":");
  }
  for (std::size_t i = 0; i < schema_.outputEpisodeFields.size(); ++i) {
    auto [at, added] = episodeFieldAt_.try_emplace(schema_.outputEpisodeFields[i].name, i);
    episodeFieldSlot_.push_back(at->second);
  }
}

const std::string& SpellGrouper::BuildRequest(const SpellRows& spell) {
  request_.clear();
  request_ += "{\"Group\":";
  AppendJsonText(request_, schema_.name);
  request_ += ",\"Spell\":{\"Id\":";
  AppendJsonText(request_, spell.spellId);
  request_ += ",\"Episodes\":[";
  for (std::size_t i = 0; i < spell.rows.size(); ++i) {
    request_ += i == 0 ? "{" : ",{";
    AppendItems(request_, layout_, itemKeys_, spell.rows[i].cells, values_);
    request_.push_back('}');
  }
  request_ += "]}}";
  return request_;
}

void SpellGrouper::ListErrors(const rapidjson::Value* errors, const SpellRows& spell,
                              const EpisodeRow& row, std::string_view id, std::string_view level,
                              ChunkResult& result) const {
  if (errors == nullptr) return;
  CsvRowWriter out(result.errors);
  const std::string line = std::to_string(row.line);
  for (const rapidjson::Value& error : errors->GetArray()) {
    std::string_view field, message;
    if (const rapidjson::Value* value = Member(error, "Field")) field = TextOf(*value);
    if (const rapidjson::Value* value = Member(error, "Message")) message = TextOf(*value);
    result.summary.CountError(field, message);
    if (!settings_.writeErrors) continue;
    if (settings_.fileNames) out.Cell((*settings_.fileNames)[row.file]);
    out.Cell(spell.spellId);
    out.Cell(id);
    out.Cell(line);
    out.Cell(level);
    for (const char* name : {"Field", "Message", "Value", "Index"}) {
      const rapidjson::Value* value = Member(error, name);
      out.Cell(value ? TextOf(*value) : std::string_view());
    }
    out.EndRow();
  }
}

void SpellGrouper::WriteRejected(const SpellRows& spell, ChunkResult& result) const {
  result.rowsRejected += spell.rows.size();
  result.summary.rowsRejected += spell.rows.size();
  if (!settings_.writeErrors) return;
  CsvRowWriter out(result.errors);
  for (const EpisodeRow& row : spell.rows) {
    const std::string_view id = layout_.idColumn && *layout_.idColumn < row.cells.size()
                                    ? std::string_view(row.cells[*layout_.idColumn])
                                    : std::string_view();
    if (settings_.fileNames) out.Cell((*settings_.fileNames)[row.file]);
    out.Cell(spell.spellId);
    out.Cell(id);
    out.Cell(std::to_string(row.line));
    out.Cell("row");
    out.Cell("");
    out.Cell(spell.rejection);
    out.Cell("");
    out.Cell("");
    out.EndRow();
  }
}

void SpellGrouper::Group(const SpellRows& spell, ChunkResult& result) {
  if (!spell.rejection.empty()) {
    WriteRejected(spell, result);
    return;
  }
  replyPool_.Clear();
  rapidjson::Document reply(&replyPool_);
  if (settings_.explain != nullptr &&
      std::find(settings_.explain->begin(), settings_.explain->end(), spell.spellId) !=
          settings_.explain->end()) {
    explainedReply_ = ExplainSpell(spell, result);
    ReadReply(explainedReply_.data(), reply);
  } else {
    const std::string_view text = set_.Process(BuildRequest(spell), replyBuffer_);
    // The reply lies at the start of the buffer, which has room for the NUL that ends it.
    const bool replied = text.data() == replyBuffer_.data();
    if (replied) replyBuffer_[text.size()] = '\0';
    ReadReply(replied ? replyBuffer_.data() : nullptr, reply);
  }
  if (settings_.observer != nullptr) {
    settings_.observer->Spell(settings_.worker, spell, request_, reply, result);
  }
  const rapidjson::Value& episodes = *Member(reply, "Episodes");
  const rapidjson::Value* spellErrors = ErrorsOf(reply);
  ++result.summary.spellsGrouped;
  ListErrors(spellErrors, spell, spell.rows.front(), "", "spell", result);
  if (!schema_.hideSpellOutput) {
    if (const rapidjson::Value* hrg = Member(reply, "HRG"); hrg && hrg->IsString()) {
      result.summary.CountSpellHrg(TextOf(*hrg));
    }
  }
  spellCells_.clear();
  if (!schema_.hideSpellOutput && !schema_.outputSpellFields.empty()) {
    CsvRowWriter cells(spellCells_);
    for (const SchemaField& field : schema_.outputSpellFields) {
      WriteValue(cells, Member(reply, field.name), scratch_);
    }
  }
  for (std::size_t i = 0; i < spell.rows.size(); ++i) {
    const rapidjson::Value* episode =
        i < episodes.Size() ? &episodes[static_cast<rapidjson::SizeType>(i)] : nullptr;
    WriteEpisodeRow(spell, spell.rows[i], episode, ErrorCount(spellErrors), result);
  }
}

std::string SpellGrouper::ExplainSpell(const SpellRows& spell, ChunkResult& result) {
  const Explained explained = set_.Explain(BuildRequest(spell));
  constexpr std::string_view kOpening = R"({"Trace":)";
  std::string_view trace = explained.trace;
  if (!trace.starts_with(kOpening) || trace.size() < kOpening.size() + 1) return explained.reply;
  trace = trace.substr(kOpening.size(), trace.size() - kOpening.size() - 1);
  rapidjson::StringBuffer line;
  RequestWriter writer(line);
  writer.StartObject();
  WriteKey(writer, "SpellId");
  WriteText(writer, spell.spellId);
  if (settings_.fileNames != nullptr) {
    WriteKey(writer, "File");
    WriteText(writer, (*settings_.fileNames)[spell.rows.front().file]);
  }
  WriteKey(writer, "Line");
  writer.Uint64(spell.rows.front().line);
  WriteKey(writer, "Reply");
  writer.RawValue(explained.reply.data(), explained.reply.size(), rapidjson::kObjectType);
  WriteKey(writer, "Trace");
  writer.RawValue(trace.data(), trace.size(), rapidjson::kObjectType);
  writer.EndObject();
  result.traces.append(line.GetString(), line.GetSize());
  result.traces += '\n';
  result.traced.push_back(spell.spellId);
  return explained.reply;
}

void SpellGrouper::FindEpisodeFields(const rapidjson::Value* episode) {
  episodeValues_.assign(schema_.outputEpisodeFields.size(), nullptr);
  if (episode == nullptr || !episode->IsObject()) return;
  // Each field's first member, as a lookup by name finds it.
  for (const auto& member : episode->GetObject()) {
    const auto at = episodeFieldAt_.find(
        std::string_view(member.name.GetString(), member.name.GetStringLength()));
    if (at != episodeFieldAt_.end() && episodeValues_[at->second] == nullptr) {
      episodeValues_[at->second] = &member.value;
    }
  }
}

void SpellGrouper::WriteEpisodeRow(const SpellRows& spell, const EpisodeRow& row,
                                   const rapidjson::Value* episode, std::size_t spellErrorCount,
                                   ChunkResult& result) {
  const CsvRow& cells = row.cells;
  CsvRowWriter out(result.output);
  const std::string_view id =
      layout_.idColumn ? std::string_view(cells[*layout_.idColumn]) : std::string_view();
  for (std::size_t column : layout_.carried) out.Cell(cells[column]);
  out.Cell(spell.spellId);
  out.Cell(id);
  if (episode != nullptr) {
    WriteValue(out, Member(*episode, "Success"), scratch_);
  } else {
    out.Cell("false");
  }
  FindEpisodeFields(episode);
  for (std::size_t slot : episodeFieldSlot_) WriteValue(out, episodeValues_[slot], scratch_);
  if (!schema_.hideSpellOutput && !schema_.outputSpellFields.empty()) out.Cells(spellCells_);
  const rapidjson::Value* episodeErrors = episode ? ErrorsOf(*episode) : nullptr;
  out.Cell(std::to_string(ErrorCount(episodeErrors) + spellErrorCount));
  out.EndRow();
  ++result.rowsWritten;
  if (settings_.recordRowEnds) result.rowEnds.emplace_back(row.ordinal, result.output.size());
  ++result.summary.episodesGrouped;
  if (const rapidjson::Value* hrg = episode ? Member(*episode, "HRG") : nullptr;
      hrg && hrg->IsString()) {
    result.summary.CountEpisodeHrg(TextOf(*hrg));
  }
  ListErrors(episodeErrors, spell, row, id, "episode", result);
}

}  // namespace veltra::tool
