#include "modes/critical_care_day.h"

#include <algorithm>

#include "records/item_text.h"

namespace veltra {
namespace {

bool CheckDate(DataRecord& day, std::string_view name) {
  const std::string* date = day.FindItem(name);
  if (date == nullptr || date->empty()) {
    day.AddError(ErrorEntry::Value(name, "", error_code::kBlank));
    return false;
  }
  if (!IsValidDateText(*date)) {
    day.AddError(ErrorEntry::Value(name, *date, error_code::kInvalid));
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

void UpperCaseCodes(DataRecord& day, std::string_view name) {
  for (std::string& code : day.Array(name)) UpperCaseAscii(code);
}

std::optional<std::size_t> FindDominantCode(const Values& codes, const ListMap& hierarchy,
                                            int32_t floorRank) {
  std::optional<std::size_t> dominant;
  int32_t best = floorRank;
  for (std::size_t position = 0; position < codes.size(); ++position) {
    int32_t rank = 0;
    if (ListValue(&hierarchy, codes[position], rank) && rank > best) {
      best = rank;
      dominant = position;
    }
  }
  return dominant;
}

bool HoldsCode(const Values& codes, std::string_view code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace veltra
