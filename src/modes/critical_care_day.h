// What the day-by-day critical care methods (paediatric and neonatal) share: the check of a day's
// two dates, the upper-casing of its code lists and the search for its dominant activity code in
// a ranked hierarchy. Pure functions of the record they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "records/data_record.h"
#include "refdata/reference_data.h"

namespace veltra {

// Checks "CCDate", then "DISDATE": an absent or empty date gets "is blank", a text that is not a
// valid YYYYMMDD date gets "is invalid" with the text. Creates no item. True when neither date
// got an error.
bool CheckDayDates(DataRecord& day);

// True when any value of `codes` is exactly `code`.
bool HoldsCode(const Values& codes, std::string_view code);

}  // namespace veltra
