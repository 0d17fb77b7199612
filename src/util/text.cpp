#include "util/text.h"

#include <limits>

namespace veltra {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct LeadingNumber {
  bool found = false;
  bool overflow = false;
  int64_t value = 0;  // clamped to the 32-bit range when overflow
};

LeadingNumber ScanLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  LeadingNumber number;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number.found = true;
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) {
    number.overflow = true;
    value = std::numeric_limits<int32_t>::max();
  } else if (value < std::numeric_limits<int32_t>::min()) {
    number.overflow = true;
    value = std::numeric_limits<int32_t>::min();
  }
  number.value = value;
  return number;
}

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

struct DateParts {
  int32_t year = 0, month = 0, day = 0;
};

// Reads the three parts; false when a part holds no number in range.
bool ReadDateParts(std::string_view text, DateParts& parts) {
  std::optional<int32_t> year = ParseLeadingInt(text.substr(0, 4));
  std::optional<int32_t> month = ParseLeadingInt(text.substr(4, 2));
  std::optional<int32_t> day = ParseLeadingInt(text.substr(6, 2));
  if (!year || !month || !day) return false;
  parts = {*year, *month, *day};
  return true;
}

bool IsValidDate(const DateParts& d) {
  if (d.year < 1583 || d.year > 4999 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) {
    return false;
  }
  if (d.day == 31 &&
      (d.month == 2 || d.month == 4 || d.month == 6 || d.month == 9 || d.month == 11)) {
    return false;
  }
  if (d.month == 2 && (d.day == 30 || (d.day == 29 && !IsLeapYear(d.year)))) return false;
  return true;
}

int32_t JulianDayNumber(const DateParts& d) {
  int32_t a = (14 - d.month) / 12;
  int32_t y = d.year + 4800 - a;
  int32_t m = d.month + 12 * a - 3;
  return d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

}  // namespace

std::optional<int32_t> ParseLeadingInt(std::string_view text) {
  LeadingNumber number = ScanLeadingNumber(text);
  if (!number.found || number.overflow) return std::nullopt;
  return static_cast<int32_t>(number.value);
}

int32_t ReadInt(std::string_view text) {
  LeadingNumber number = ScanLeadingNumber(text);
  return number.found ? static_cast<int32_t>(number.value) : 0;
}

std::string Decimal(int64_t value) { return std::to_string(value); }

void UpperCaseAscii(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

void UpperCaseAscii(std::vector<std::string>& texts) {
  for (std::string& text : texts) UpperCaseAscii(text);
}

bool IsValidDateText(std::string_view text) {
  DateParts parts;
  return text.size() == 8 && ReadDateParts(text, parts) && IsValidDate(parts);
}

int32_t DayDifference(std::string_view start, std::string_view end) {
  if (start.size() != 8 || end.size() != 8) return 0;
  DateParts from, to;
  if (!ReadDateParts(start, from) || !ReadDateParts(end, to)) return 0;
  if (!IsValidDate(from) || !IsValidDate(to)) return -1;
  return JulianDayNumber(to) - JulianDayNumber(from);
}

}  // namespace veltra
