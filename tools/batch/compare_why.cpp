#include "batch/compare_why.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "batch/reply_json.h"

namespace veltra::tool {
namespace {

const rapidjson::Value* EventsOf(const rapidjson::Document& trace) {
  const rapidjson::Value* body = Member(trace, "Trace");
  const rapidjson::Value* events = body ? Member(*body, "Events") : nullptr;
  return events != nullptr && events->IsArray() ? events : nullptr;
}

int64_t DepthOf(const rapidjson::Value& event) {
  const rapidjson::Value* depth = Member(event, "Depth");
  return depth != nullptr && depth->IsInt64() ? depth->GetInt64() : 0;
}

// One event for a person: step, what, the entries it used, what it saw and how it ended.
std::string EventLine(const rapidjson::Value& event) {
  std::string line;
  if (const rapidjson::Value* step = Member(event, "Step")) line.append(TextOf(*step));
  if (const rapidjson::Value* what = Member(event, "What")) line.append(": ").append(TextOf(*what));
  if (const rapidjson::Value* refs = Member(event, "Refs"); refs && refs->IsArray()) {
    std::string shown;
    for (const rapidjson::Value& ref : refs->GetArray()) {
      const rapidjson::Value* file = Member(ref, "File");
      const rapidjson::Value* at = Member(ref, "Line");
      if (!shown.empty()) shown += ", ";
      shown.append(file ? TextOf(*file) : "").append(" line ");
      shown += at && at->IsInt64() ? std::to_string(at->GetInt64()) : "?";
    }
    line += " [" + shown + "]";
  }
  if (const rapidjson::Value* values = Member(event, "Values")) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    values->Accept(writer);
    line.append(" ").append(text.GetString(), text.GetSize());
  }
  if (const rapidjson::Value* outcome = Member(event, "Outcome")) {
    line.append(" -> ").append(TextOf(*outcome));
  }
  return line;
}

}  // namespace

std::size_t TracesPart(std::string_view oldTrace, std::string_view newTrace,
                       std::string& oldEvent, std::string& newEvent) {
  rapidjson::Document before, after;
  before.Parse(oldTrace.data(), oldTrace.size());
  after.Parse(newTrace.data(), newTrace.size());
  const rapidjson::Value* oldEvents = before.HasParseError() ? nullptr : EventsOf(before);
  const rapidjson::Value* newEvents = after.HasParseError() ? nullptr : EventsOf(after);
  oldEvent.clear();
  newEvent.clear();
  if (oldEvents == nullptr || newEvents == nullptr) return 0;
  const rapidjson::SizeType common = std::min(oldEvents->Size(), newEvents->Size());
  rapidjson::SizeType at = 0;
  while (at < common && (*oldEvents)[at] == (*newEvents)[at]) ++at;
  if (at == common && oldEvents->Size() == newEvents->Size()) return 0;
  // A step that differs often differs only through the steps inside it (a trigger search through
  // the entry that held): go down to the deepest step that differs itself.
  for (rapidjson::SizeType next = at + 1; at < common && next < common; ++next) {
    const int64_t depth = DepthOf((*oldEvents)[at]);
    if (DepthOf((*oldEvents)[next]) <= depth || DepthOf((*newEvents)[next]) <= depth) break;
    if ((*oldEvents)[next] != (*newEvents)[next]) at = next;
  }
  if (at < oldEvents->Size()) oldEvent = EventLine((*oldEvents)[at]);
  if (at < newEvents->Size()) newEvent = EventLine((*newEvents)[at]);
  return static_cast<std::size_t>(at) + 1;
}

std::vector<MoveWhy> ExplainMoves(const GroupingSet& oldSet, const GroupingSet& newSet,
                                  const CompareTotals& totals, std::size_t count) {
  std::vector<MoveWhy> why;
  if (count == 0 || !oldSet.CanExplain() || !newSet.CanExplain()) return why;
  for (const auto& [hrgs, moved] : totals.Largest()) {
    if (why.size() >= count) break;
    auto example = totals.examples.find(hrgs);
    if (example == totals.examples.end()) continue;
    MoveWhy entry{hrgs.first, hrgs.second, moved, example->second, 0, {}, {}};
    const Explained before = oldSet.Explain(example->second.oldRequest);
    const Explained after = newSet.Explain(example->second.newRequest);
    entry.event = TracesPart(before.trace, after.trace, entry.oldEvent, entry.newEvent);
    why.push_back(std::move(entry));
  }
  return why;
}

void PrintWhy(std::FILE* out, const std::vector<MoveWhy>& why) {
  for (const MoveWhy& move : why) {
    std::fprintf(out, "why %s -> %s (%llu): spell %s (%s line %llu)\n", move.from.c_str(),
                 move.to.c_str(), static_cast<unsigned long long>(move.count),
                 move.example.spellId.c_str(), move.example.file.c_str(),
                 static_cast<unsigned long long>(move.example.line));
    if (move.event == 0) {
      std::fprintf(out, "  the two traces do not part\n");
      continue;
    }
    std::fprintf(out, "  the traces part at event %zu:\n    old: %s\n    new: %s\n", move.event,
                 move.oldEvent.empty() ? "(the trace has ended)" : move.oldEvent.c_str(),
                 move.newEvent.empty() ? "(the trace has ended)" : move.newEvent.c_str());
  }
}

}  // namespace veltra::tool
