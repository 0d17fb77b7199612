#include "trace/trace_document.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string_view>

namespace veltra {
namespace {

using TraceWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void Text(TraceWriter& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void Key(TraceWriter& writer, std::string_view key) {
  writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

void WriteEvent(TraceWriter& writer, const TraceEvent& event) {
  writer.StartObject();
  Key(writer, "Depth");
  writer.Int(event.depth);
  Key(writer, "Step");
  Text(writer, event.step);
  if (!event.what.empty()) {
    Key(writer, "What");
    Text(writer, event.what);
  }
  if (!event.refs.empty()) {
    Key(writer, "Refs");
    writer.StartArray();
    for (const TraceRef& ref : event.refs) {
      writer.StartObject();
      Key(writer, "File");
      Text(writer, ref.file);
      Key(writer, "Line");
      writer.Int(ref.line);
      writer.EndObject();
    }
    writer.EndArray();
  }
  if (!event.values.empty()) {
    Key(writer, "Values");
    writer.StartObject();
    for (const TraceValue& value : event.values) {
      Key(writer, value.name);
      if (value.list) {
        writer.StartArray();
        for (const std::string& text : value.texts) Text(writer, text);
        writer.EndArray();
      } else {
        Text(writer, value.texts.empty() ? std::string_view() : value.texts.front());
      }
    }
    writer.EndObject();
  }
  if (!event.outcome.empty()) {
    Key(writer, "Outcome");
    Text(writer, event.outcome);
  }
  writer.EndObject();
}

}  // namespace

std::string TraceDocument(const TraceRecorder& recorder) {
  rapidjson::StringBuffer buffer;
  TraceWriter writer(buffer);
  writer.StartObject();
  Key(writer, "Trace");
  writer.StartObject();
  Key(writer, "Format");
  Text(writer, "VeltraTrace");
  Key(writer, "Version");
  Text(writer, "1");
  Key(writer, "Events");
  writer.StartArray();
  for (const TraceEvent& event : recorder.events()) WriteEvent(writer, event);
  writer.EndArray();
  Key(writer, "EventCount");
  writer.Uint64(recorder.events().size());
  Key(writer, "Truncated");
  writer.Bool(recorder.truncated());
  Key(writer, "Limit");
  writer.Uint64(recorder.limit());
  writer.EndObject();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace veltra
