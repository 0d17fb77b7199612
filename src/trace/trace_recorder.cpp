#include "trace/trace_recorder.h"

#include <utility>

#include "util/text.h"

namespace veltra {

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted.append(text);
  quoted += '"';
  return quoted;
}

std::string ErrorText(const ErrorEntry& error) {
  if (error.code == ErrorCode::kMessage) return error.field + ": " + error.text;
  std::string text = error.field + " " + std::string(ErrorMessage(error.code));
  if (!error.text.empty()) text += " (" + Quoted(error.text) + ")";
  if (!error.index.empty()) text += " at index " + error.index;
  return text;
}

TraceEvent& ListNewErrors(TraceEvent& event, const DataRecord& record, std::size_t before) {
  if (record.errors.size() <= before) return event;
  std::vector<std::string> texts;
  for (std::size_t index = before; index < record.errors.size(); ++index) {
    texts.push_back(ErrorText(record.errors[index]));
  }
  return event.List("Errors", std::move(texts));
}

TraceEvent& TraceEvent::Ref(std::string_view file, int32_t line) {
  if (line > 0) refs.push_back({file, line});
  return *this;
}

TraceEvent& TraceEvent::Value(std::string_view name, std::string_view text) {
  values.push_back({name, {std::string(text)}, false});
  return *this;
}

TraceEvent& TraceEvent::Set(std::string_view name, std::string_view text) {
  for (TraceValue& value : values) {
    if (value.name != name) continue;
    value.texts.assign(1, std::string(text));
    value.list = false;
    return *this;
  }
  return Value(name, text);
}

TraceEvent& TraceEvent::Number(std::string_view name, int64_t number) {
  return Value(name, Decimal(number));
}

TraceEvent& TraceEvent::List(std::string_view name, std::span<const std::string> texts) {
  values.push_back({name, std::vector<std::string>(texts.begin(), texts.end()), true});
  return *this;
}

TraceEvent& TraceEvent::List(std::string_view name, std::vector<std::string> texts) {
  values.push_back({name, std::move(texts), true});
  return *this;
}

TraceEvent& TraceEvent::Outcome(std::string_view text) {
  outcome.assign(text);
  return *this;
}

TraceRecorder::TraceRecorder(const ReferenceData& data, std::size_t limit)
    : names_(data), limit_(limit == 0 ? kDefaultLimit : limit) {}

void TraceRecorder::Attach(SpellRecord& spell) {
  spell_ = &spell;
  spell.trace = this;
  for (DataRecord& episode : spell.episodes) episode.trace = this;
}

TraceEvent& TraceRecorder::Append(int32_t depth, std::string_view step, std::string what) {
  if (truncated_) {
    scratch_ = TraceEvent();
    return scratch_;
  }
  if (events_.size() >= limit_) {
    truncated_ = true;
    TraceEvent& marker = events_.emplace_back();
    marker.step = "Truncated";
    marker.what = "the trace stopped at its limit of " + Decimal(static_cast<int64_t>(limit_)) +
                  " events; the grouping went on to the end";
    marker.Number("Limit", static_cast<int64_t>(limit_));
    scratch_ = TraceEvent();
    return scratch_;
  }
  TraceEvent& event = events_.emplace_back();
  event.depth = depth;
  event.step = step;
  event.what = std::move(what);
  return event;
}

void TraceRecorder::WriteHeader(const DataRecord& record) {
  current_ = &record;
  if (spell_ != nullptr && &record == spell_) {
    Append(0, "Spell", "the spell").Value("Id", record.ItemText("Id"));
    return;
  }
  std::string what = "a record";
  if (spell_ != nullptr && !spell_->episodes.empty() && &record >= spell_->episodes.data() &&
      &record < spell_->episodes.data() + spell_->episodes.size()) {
    what = "episode " + Decimal(static_cast<int64_t>(&record - spell_->episodes.data()) + 1);
  }
  TraceEvent& header = Append(0, "Episode", std::move(what));
  header.Value("Id", record.ItemText("Id"));
}

TraceEvent& TraceRecorder::Event(const DataRecord& record, std::string_view step,
                                 std::string what) {
  if (&record != current_) WriteHeader(record);
  return Append(depth_ + 1, step, std::move(what));
}

TraceEvent& TraceRecorder::RequestEvent(std::string_view step, std::string what) {
  current_ = nullptr;
  return Append(0, step, std::move(what));
}

}  // namespace veltra
