// One problem found in a record, and the constant catalogue its code points into. Entries are
// plain values: grouping code appends them to a record's errors and the reply writes them out.
// The catalogue is constant; everything here is safe from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace veltra {

// The catalogue of problems a record can report. Each code has one message; the codes that the
// reference data names in a trigger entry's error column ("UZ05" and the like) also have that text.
enum class ErrorCode : int32_t {
  kNone = 0,
  kMessage = 1,  // the entry carries its own message
  kBlank = 2,
  kInvalid = 3,
  kUZ01 = 4,
  kUZ02 = 5,
  kNotUnique = 6,
  kSpellTooLong = 7,
  kRisesTooMuch = 8,
  kFalls = 9,
  kInconsistent = 10,
  kUZ05 = 11,
  kUZ06 = 12,
  kUZ14 = 13,
  kUZ11 = 14,
  kUZ21 = 15,
  kUZ13 = 16,
  kUZ03 = 17,
  kUZ04 = 18,
  kUZ15 = 19,
};

// The HRG of a record that could not be grouped.
inline constexpr std::string_view kErrorHrg = "UZ01Z";

struct ErrorEntry {
  std::string field;
  std::string text;   // kMessage: the whole message; other codes: the offending value
  std::string index;  // decimal position within a multi-valued item, or empty
  ErrorCode code = ErrorCode::kNone;
  int32_t section = 0;

  // Message form: the entry carries its own message (code 1).
  static ErrorEntry Message(std::string_view field, std::string_view message);
  // Value form: a catalogue code with the offending value and no position.
  static ErrorEntry Value(std::string_view field, std::string_view value, ErrorCode code);
  // Indexed form: as the value form, with the value's 0-based position.
  static ErrorEntry Indexed(std::string_view field, std::string_view value, int32_t position,
                            ErrorCode code);
};

// The message of a catalogue code; empty for a code outside the catalogue.
std::string_view ErrorMessage(ErrorCode code);

// The code that a trigger entry's error text names ("UZ05" gives kUZ05), when it is one of
// `reported`; kNone otherwise (an empty text, a text the catalogue lacks, a code not reported).
ErrorCode ReportedErrorCode(std::string_view text, std::initializer_list<ErrorCode> reported);

// "episode" for section 0, "spell" for 1, empty otherwise.
std::string_view SectionName(int32_t section);

}  // namespace veltra
