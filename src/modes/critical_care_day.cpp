#include "modes/critical_care_day.h"

#include <algorithm>

#include "trace/trace_recorder.h"
#include "util/text.h"

namespace veltra {
namespace {

bool CheckDate(DataRecord& day, std::string_view name) {
  const std::string* date = day.FindItem(name);
  if (date == nullptr || date->empty()) {
    day.AddError(ErrorEntry::Value(name, "", ErrorCode::kBlank));
    return false;
  }
  if (!IsValidDateText(*date)) {
    day.AddError(ErrorEntry::Value(name, *date, ErrorCode::kInvalid));
    return false;
  }
  return true;
}

[[gnu::cold, gnu::noinline]] void TraceDayDates(const DataRecord& day, bool valid,
                                                std::size_t errorsBefore) {
  TraceEvent& event =
      day.trace->Event(day, "CheckDayDates", "\"CCDate\" and \"DISDATE\" are dates");
  event.Value("CCDate", day.ItemText("CCDate")).Value("DISDATE", day.ItemText("DISDATE"));
  ListNewErrors(event, day, errorsBefore).Outcome(valid ? "valid" : "invalid");
}

}  // namespace

bool CheckDayDates(DataRecord& day) {
  const std::size_t errorsBefore = day.errors.size();
  const bool startValid = CheckDate(day, "CCDate");
  const bool dischargeValid = CheckDate(day, "DISDATE");
  if (day.trace != nullptr) [[unlikely]] {
    TraceDayDates(day, startValid && dischargeValid, errorsBefore);
  }
  return startValid && dischargeValid;
}

bool HoldsCode(const Values& codes, std::string_view code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace veltra
