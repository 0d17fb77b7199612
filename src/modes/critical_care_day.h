// What the day-by-day critical care methods (paediatric and neonatal) share: the check of a day's
// two dates and the test for one activity code. (The dominant activity code comes from the shared
// dominant-code search.) Functions of the record they are given only; safe from any thread.
#pragma once

#include <string_view>

#include "records/data_record.h"

namespace veltra {

// Checks "CCDate", then "DISDATE": an absent or empty date gets "is blank", a text that is not a
// valid YYYYMMDD date gets "is invalid" with the text. Creates no item. True when neither date
// got an error.
bool CheckDayDates(DataRecord& day);

// A "CheckDayDates" event: the two dates and the errors their check raised (`valid` is its
// result; the day had `errorsBefore` errors before it). Requires: the day is traced.
void TraceDayDates(const DataRecord& day, bool valid, std::size_t errorsBefore);

// True when any value of `codes` is exactly `code`.
bool HoldsCode(const Values& codes, std::string_view code);

}  // namespace veltra
