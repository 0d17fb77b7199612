// What the day-by-day critical care methods (paediatric and neonatal) share: the check of a day's
// two dates and the test for one activity code. (The dominant activity code comes from the shared
// dominant-code search.) Functions of the record they are given only; safe from any thread.
#pragma once

#include <string_view>

#include "records/data_record.h"

namespace veltra {

// Checks "CCDate", then "DISDATE": an absent or empty date gets "is blank", a text that is not a
// valid YYYYMMDD date gets "is invalid" with the text. Creates no item. True when neither date
// got an error. A traced day gets a "CheckDayDates" event.
bool CheckDayDates(DataRecord& day);

// True when any value of `codes` is exactly `code`.
bool HoldsCode(const Values& codes, std::string_view code);

}  // namespace veltra
