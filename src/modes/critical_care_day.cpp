#include "modes/critical_care_day.h"

#include <algorithm>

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

}  // namespace

bool CheckDayDates(DataRecord& day) {
  const bool startValid = CheckDate(day, "CCDate");
  const bool dischargeValid = CheckDate(day, "DISDATE");
  return startValid && dischargeValid;
}

bool HoldsCode(const Values& codes, std::string_view code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace veltra
