// What the grouping steps use to write their part of a trace. A TraceStep opens one event for a
// step of a record and a level of nesting for the events of its parts, both only when the record
// is traced; untraced, it costs a test of the record's trace pointer when made and when it ends.
// Its event stays valid while the step lives, so the step can give its outcome at the end.
//
//   TraceStep step(record, "ProcedureGrouper", "the dominant procedure and its HRG");
//   ...
//   if (step) step->Value("ProcHRG", hrg).Outcome("set");
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "trace/trace_recorder.h"

namespace veltra {

class TraceStep {
 public:
  TraceStep(const DataRecord& record, std::string_view step, std::string_view what) {
    if (record.trace != nullptr) [[unlikely]] {
      Open(record, step, what);
    }
  }
  ~TraceStep() {
    if (trace_ != nullptr) trace_->Leave();
  }
  TraceStep(const TraceStep&) = delete;
  TraceStep& operator=(const TraceStep&) = delete;

  explicit operator bool() const { return event_ != nullptr; }
  TraceEvent* operator->() const { return event_; }
  TraceEvent& event() const { return *event_; }
  // Requires: the step is traced.
  TraceRecorder& recorder() const { return *trace_; }

 private:
  [[gnu::cold]] void Open(const DataRecord& record, std::string_view step, std::string_view what);

  TraceRecorder* trace_ = nullptr;
  TraceEvent* event_ = nullptr;
};

// "Procedure[2]": the item and the 0-based index of one of its values, as gate positions count.
[[gnu::cold]] std::string AtIndex(std::string_view item, std::size_t index);

// A "DominantCode" event: the code of `item` that `hierarchy` ranks highest (`found` is false when
// none won), with its rank and the line of its list entry.
[[gnu::cold]] void TraceDominantCode(const DataRecord& record, std::string_view item,
                                     const Values& codes, const ListMap* hierarchy, bool found,
                                     std::size_t index, int32_t rank);

// A "Derived" event: the item `name` set to `value` (or to `values`), with how it was found.
// Requires: the record is traced.
[[gnu::cold]] TraceEvent& TraceDerived(const DataRecord& record, std::string_view name,
                                       std::string_view value, std::string what = {});
[[gnu::cold]] TraceEvent& TraceDerivedList(const DataRecord& record, std::string_view name,
                                           const Values& values, std::string what = {});

}  // namespace veltra
