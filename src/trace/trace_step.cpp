#include "trace/trace_step.h"

#include "refdata/reference_files.h"
#include "util/text.h"

namespace veltra {

void TraceStep::Open(const DataRecord& record, std::string_view step, std::string_view what) {
  trace_ = record.trace;
  event_ = &trace_->Event(record, step, std::string(what));
  trace_->Enter();
}

std::string AtIndex(std::string_view item, std::size_t index) {
  std::string text(item);
  text += '[';
  text += Decimal(static_cast<int64_t>(index));
  text += ']';
  return text;
}

void TraceDominantCode(const DataRecord& record, std::string_view item, const Values& codes,
                       const ListMap* hierarchy, bool found, std::size_t index, int32_t rank) {
  if (record.trace == nullptr) return;
  TraceRecorder& trace = *record.trace;
  const std::string_view list = trace.names().ListName(hierarchy);
  TraceEvent& event = trace.Event(
      record, "DominantCode", "the " + Quoted(item) + " code ranked highest in " + Quoted(list));
  event.List("Codes", codes);
  if (!found || index >= codes.size()) {
    event.Outcome("none ranked");
    return;
  }
  event.Ref(kListsFile, trace.names().ListLine(hierarchy, codes[index]));
  event.Value("Code", codes[index]).Value("Index", Decimal(static_cast<int64_t>(index)));
  event.Number("Rank", rank).Outcome("chosen");
}

TraceEvent& TraceDerived(const DataRecord& record, std::string_view name, std::string_view value,
                         std::string what) {
  TraceEvent& event = record.trace->Event(record, "Derived", std::move(what));
  event.Value(name, value).Outcome("set");
  return event;
}

TraceEvent& TraceDerivedList(const DataRecord& record, std::string_view name, const Values& values,
                             std::string what) {
  TraceEvent& event = record.trace->Event(record, "Derived", std::move(what));
  event.List(name, values).Outcome("set");
  return event;
}

}  // namespace veltra
