// Shared reading and writing of the texts that items hold: numbers in the C atoi manner, decimal
// output, ASCII upper-casing and date texts (YYYYMMDD). Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra {

// The longest leading part made of optional white space, an optional sign and decimal digits, as a
// number; nullopt when there is no such number or it lies outside the 32-bit signed range.
std::optional<int32_t> ParseLeadingInt(std::string_view text);

// atoi-style reading: as ParseLeadingInt, but text without a leading number counts as 0 and a
// number outside the 32-bit range clamps to it.
int32_t ReadInt(std::string_view text);

// 32-bit two's complement arithmetic, for sums and differences of item numbers.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Plain decimal text of a number.
std::string Decimal(int64_t value);

// Changes the ASCII letters a-z to A-Z in place; every other byte stays as it is.
void UpperCaseAscii(std::string& text);
// The same for every text of a list (the codes of a multi-valued item).
void UpperCaseAscii(std::vector<std::string>& texts);

// True when the text is a valid date written YYYYMMDD: exactly 8 characters, each of year, month
// and day starting with a number, year 1583..4999, month 1..12, a day that exists in that month
// of the Gregorian calendar.
bool IsValidDateText(std::string_view text);

// The number of days from start to end (end minus start, by Julian day numbers). 0 when either
// text is not 8 characters long or a part holds no readable number; -1 when either is not a valid
// date.
int32_t DayDifference(std::string_view start, std::string_view end);

}  // namespace veltra
