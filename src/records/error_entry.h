// One problem found in a record, and the constant catalogue its code points into. Entries are
// plain values: grouping code appends them to a record's errors and the reply writes them out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veltra {

// Error codes, the index of each message in ErrorMessages.
namespace error_code {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kMessage = 1;
inline constexpr int32_t kBlank = 2;
inline constexpr int32_t kInvalid = 3;
inline constexpr int32_t kUZ01 = 4;
inline constexpr int32_t kUZ02 = 5;
inline constexpr int32_t kNotUnique = 6;
inline constexpr int32_t kSpellTooLong = 7;
inline constexpr int32_t kRisesTooMuch = 8;
inline constexpr int32_t kFalls = 9;
inline constexpr int32_t kInconsistent = 10;
inline constexpr int32_t kUZ05 = 11;
inline constexpr int32_t kUZ06 = 12;
inline constexpr int32_t kUZ14 = 13;
inline constexpr int32_t kUZ11 = 14;
inline constexpr int32_t kUZ21 = 15;
inline constexpr int32_t kUZ13 = 16;
inline constexpr int32_t kUZ03 = 17;
inline constexpr int32_t kUZ04 = 18;
inline constexpr int32_t kUZ15 = 19;
inline constexpr int32_t kCount = 20;
}  // namespace error_code

struct ErrorEntry {
  std::string field;
  std::string text;   // code 1: the whole message; other codes: the offending value
  std::string index;  // decimal position within a multi-valued item, or empty
  int32_t code = error_code::kNone;
  int32_t section = 0;

  // Message form: the entry carries its own message (code 1).
  static ErrorEntry Message(std::string_view field, std::string_view message);
  // Value form: a catalogue code with the offending value and no position.
  static ErrorEntry Value(std::string_view field, std::string_view value, int32_t code);
  // Indexed form: as the value form, with the value's 0-based position.
  static ErrorEntry Indexed(std::string_view field, std::string_view value, int32_t position,
                            int32_t code);
};

// The message of a catalogue code; empty for a code outside the catalogue.
std::string_view ErrorMessage(int32_t code);

// "episode" for section 0, "spell" for 1, empty otherwise.
std::string_view SectionName(int32_t section);

}  // namespace veltra
