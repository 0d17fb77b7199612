// The trace of one grouping: the events of the steps that grouped a request, in the order they
// ran, each naming its step in the grouper's words ("FindTrigger", "SelectHRG", ...) and saying
// what it looked at, which reference entries it used (file and line), the values it saw and its
// outcome. Grouping code reaches a recorder only through the record it works on
// (DataRecord::trace), which is null unless a trace was asked for: a grouping without a trace
// tests that pointer and does nothing else.
//
// Events nest: a step that has parts opens a TraceScope, and the events written while it is open
// sit one level deeper. Each record's events follow a header event naming the record ("Episode",
// "Spell") at depth 0, written whenever the record written about changes. At most `limit` events
// are kept; the next one becomes a "Truncated" marker and every later one is dropped (written into
// a scratch event that is discarded), so a long spell never makes the trace grow without bound.
//
// Everything here is marked cold: the compiler keeps the code that writes a trace out of the way
// of the grouping code around it.
//
// One recorder per grouping, used on the thread that groups. Requires: the reference data and the
// attached spell outlive the recorder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/spell_record.h"
#include "refdata/reference_data.h"
#include "trace/reference_names.h"

namespace veltra {

struct TraceRef {
  std::string_view file;  // one of the reference file names, e.g. "Lists.csv.enc"
  int32_t line = 0;
};

struct TraceValue {
  std::string_view name;
  std::vector<std::string> texts;
  bool list = false;  // written as an array, however many texts it holds
};

struct TraceEvent {
  int32_t depth = 0;
  std::string_view step;
  std::string what;
  std::vector<TraceRef> refs;
  std::vector<TraceValue> values;
  std::string outcome;

  // A reference entry; nothing when its line is not known (0).
  [[gnu::cold]] TraceEvent& Ref(std::string_view file, int32_t line);
  [[gnu::cold]] TraceEvent& Value(std::string_view name, std::string_view text);
  // As Value, replacing the value of that name when the event has one.
  [[gnu::cold]] TraceEvent& Set(std::string_view name, std::string_view text);
  [[gnu::cold]] TraceEvent& Number(std::string_view name, int64_t number);
  [[gnu::cold]] TraceEvent& List(std::string_view name, std::span<const std::string> texts);
  [[gnu::cold]] TraceEvent& List(std::string_view name, std::vector<std::string> texts);
  [[gnu::cold]] TraceEvent& Outcome(std::string_view text);
};

class TraceRecorder {
 public:
  // The limit applied when a caller gives none.
  static constexpr std::size_t kDefaultLimit = 200000;

  TraceRecorder(const ReferenceData& data, std::size_t limit);
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  // Points the spell and its episodes at this recorder and names them by their place in it.
  [[gnu::cold]] void Attach(SpellRecord& spell);

  // A new event about `record`, one level below the scopes open now.
  [[gnu::cold]] TraceEvent& Event(const DataRecord& record, std::string_view step,
                                  std::string what = {});
  // A new event about the request as a whole, at depth 0.
  [[gnu::cold]] TraceEvent& RequestEvent(std::string_view step, std::string what = {});

  void Enter() { ++depth_; }
  void Leave() { --depth_; }

  ReferenceNames& names() { return names_; }
  const std::deque<TraceEvent>& events() const { return events_; }
  bool truncated() const { return truncated_; }
  std::size_t limit() const { return limit_; }

 private:
  TraceEvent& Append(int32_t depth, std::string_view step, std::string what);
  void WriteHeader(const DataRecord& record);

  ReferenceNames names_;
  std::size_t limit_;
  std::deque<TraceEvent> events_;  // references stay valid as events are added
  TraceEvent scratch_;
  bool truncated_ = false;
  int32_t depth_ = 0;
  const SpellRecord* spell_ = nullptr;
  const DataRecord* current_ = nullptr;
};

// Opens a level of nesting for as long as it lives; does nothing without a recorder.
class TraceScope {
 public:
  explicit TraceScope(TraceRecorder* trace) : trace_(trace) {
    if (trace_ != nullptr) trace_->Enter();
  }
  ~TraceScope() {
    if (trace_ != nullptr) trace_->Leave();
  }
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  TraceRecorder* trace_;
};

// `text` in double quotes, as the events quote codes and names.
[[gnu::cold]] std::string Quoted(std::string_view text);

// An error entry as a person reads it: `SEX is invalid ("9")`, `Procedure is invalid ("X") at
// index 2`, `EPISODE: Global exception grouped to chaper U`.
[[gnu::cold]] std::string ErrorText(const ErrorEntry& error);

// Adds an "Errors" value listing the errors `record` gained since it had `before` of them; nothing
// when it gained none. Returns `event`.
[[gnu::cold]] TraceEvent& ListNewErrors(TraceEvent& event, const DataRecord& record,
                                        std::size_t before);

}  // namespace veltra
