#include "serve/api.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "serve/csv_request.h"

namespace veltra::serve {
namespace {

constexpr std::string_view kTracePrefix = "{\"Trace\":";

void WriteText(rapidjson::Writer<rapidjson::StringBuffer>& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

std::string_view TextOf(const rapidjson::Value& value) {
  return value.IsString() ? std::string_view(value.GetString(), value.GetStringLength())
                          : std::string_view();
}

const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

// Why the plug-in answered {}: the "What" of the trace's "Request" event.
std::string RefusalReason(const std::string& trace) {
  rapidjson::Document document;
  document.Parse(trace.c_str(), trace.size());
  const rapidjson::Value* root = document.HasParseError() ? nullptr : Member(document, "Trace");
  const rapidjson::Value* events = root == nullptr ? nullptr : Member(*root, "Events");
  if (events == nullptr || !events->IsArray()) return {};
  for (const rapidjson::Value& event : events->GetArray()) {
    const rapidjson::Value* step = Member(event, "Step");
    const rapidjson::Value* what = Member(event, "What");
    if (step != nullptr && TextOf(*step) == "Request" && what != nullptr) {
      return std::string(TextOf(*what));
    }
  }
  return {};
}

// Groups `body` with the set's grouper into a buffer of this thread; the reply without its NUL,
// or empty when the plug-in refused the call.
std::string_view ProcessWith(const GrouperSet& set, const tool::Plugin& plugin,
                             std::string_view body) {
  thread_local std::vector<char> buffer(1 << 16);
  for (;;) {
    const int64_t needed =
        plugin.api().ProcessWith(set.grouper, body.data(), body.size(), buffer.data(), buffer.size());
    if (needed <= 0) return {};
    if (static_cast<std::size_t>(needed) <= buffer.size()) {
      return std::string_view(buffer.data(), static_cast<std::size_t>(needed) - 1);
    }
    buffer.resize(static_cast<std::size_t>(needed));
  }
}

// The number of episodes the set's method takes, or 0 when the schema does not list it.
std::size_t MaxEpisodes(const GrouperSet& set, std::string_view method) {
  rapidjson::Document schema;
  schema.Parse(set.schema.c_str(), set.schema.size());
  const rapidjson::Value* spellEpisode =
      schema.HasParseError() ? nullptr : Member(schema, "SpellEpisode");
  const rapidjson::Value* modes = spellEpisode == nullptr ? nullptr : Member(*spellEpisode, "Modes");
  if (modes == nullptr || !modes->IsArray()) return 0;
  for (const rapidjson::Value& mode : modes->GetArray()) {
    const rapidjson::Value* name = Member(mode, "Name");
    const rapidjson::Value* most = Member(mode, "MaxEpisodes");
    if (name != nullptr && TextOf(*name) == method && most != nullptr && most->IsInt()) {
      return static_cast<std::size_t>(std::max(1, most->GetInt()));
    }
  }
  return 0;
}

ApiAnswer NulRefusal() {
  return Api::Error(400, "the request holds a NUL byte: send one JSON request document");
}

}  // namespace

ApiAnswer Api::Error(int status, std::string_view message) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.StartObject();
  writer.Key("Error");
  WriteText(writer, message);
  writer.EndObject();
  return {status, std::string(text.GetString(), text.GetSize())};
}

const GrouperSet* Api::FindSet(std::string_view set, ApiAnswer& refusal) const {
  std::size_t index = 0;
  if (!set.empty()) {
    const auto [end, failure] = std::from_chars(set.data(), set.data() + set.size(), index);
    if (failure != std::errc() || end != set.data() + set.size()) index = sets_.size();
  }
  if (index < sets_.size()) return &sets_.at(index);
  refusal = Error(400, "there is no reference set \"" + std::string(set) + "\": give set=0" +
                           (sets_.size() > 1 ? " to set=" + std::to_string(sets_.size() - 1) : "") +
                           " (GET /api/sets lists them)");
  return nullptr;
}

ApiAnswer Api::Unreadable(const std::string& trace) {
  const std::string reason = RefusalReason(trace);
  return Error(400, (reason.empty() ? std::string("the request cannot be read") : reason) +
                        ": send a JSON object with \"Group\" and \"Spell\"");
}

ApiAnswer Api::Sets() const { return {200, sets_.SetsDocument()}; }

ApiAnswer Api::Schema(std::string_view set) const {
  ApiAnswer answer;
  const GrouperSet* chosen = FindSet(set, answer);
  if (chosen == nullptr) return answer;
  return {200, chosen->schema};
}

ApiAnswer Api::Group(std::string_view set, std::string_view body) const {
  ApiAnswer answer;
  const GrouperSet* chosen = FindSet(set, answer);
  if (chosen == nullptr) return answer;
  if (body.find('\0') != std::string_view::npos) return NulRefusal();
  const std::string_view reply = ProcessWith(*chosen, sets_.plugin(), body);
  if (reply.empty()) return Error(500, "the plug-in refused the call");
  // The plug-in answers {} only to a text it cannot read as a request; its trace says why.
  if (reply == "{}") {
    return Unreadable(
        sets_.plugin().Explain(chosen->grouper, std::string(body), maxTraceEvents_).trace);
  }
  return {200, std::string(reply)};
}

ApiAnswer Api::Explain(std::string_view set, std::string_view body) const {
  ApiAnswer answer;
  const GrouperSet* chosen = FindSet(set, answer);
  if (chosen == nullptr) return answer;
  if (body.find('\0') != std::string_view::npos) return NulRefusal();
  const tool::Explained explained =
      sets_.plugin().Explain(chosen->grouper, std::string(body), maxTraceEvents_);
  if (explained.status != 0 || !explained.trace.starts_with(kTracePrefix)) {
    return Error(500, "the plug-in refused the call");
  }
  if (explained.reply == "{}") return Unreadable(explained.trace);
  std::string document = "{\"Reply\":";
  document += explained.reply;
  document += ",";
  document.append(explained.trace, 1);
  return {200, std::move(document)};
}

ApiAnswer Api::Csv(std::string_view set, std::string_view method, std::string_view body) const {
  ApiAnswer answer;
  const GrouperSet* chosen = FindSet(set, answer);
  if (chosen == nullptr) return answer;
  if (method.empty()) return Error(400, "say which method the rows are for: method=APC, ...");
  const std::size_t maxRows = MaxEpisodes(*chosen, method);
  CsvRequest csv;
  std::string error;
  if (!RequestFromCsv(sets_.plugin(), chosen->schema, method, body, maxRows == 0 ? 1 : maxRows,
                      csv, error)) {
    return Error(400, error);
  }
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.StartObject();
  writer.Key("Request");
  writer.RawValue(csv.request.data(), csv.request.size(), rapidjson::kObjectType);
  writer.Key("Notes");
  writer.StartArray();
  for (const std::string& note : csv.notes) WriteText(writer, note);
  writer.EndArray();
  writer.EndObject();
  return {200, std::string(text.GetString(), text.GetSize())};
}

}  // namespace veltra::serve
