#include "records/error_entry.h"

#include <array>

namespace veltra {
namespace {

constexpr std::array<std::string_view, error_code::kCount> kErrorMessages = {
    "",
    "Backwards compatibility",
    "is blank",
    "is invalid",
    "UZ01 - Invalid Primary Diagnosis",
    "UZ02 - Poorly Coded Primary Diagnosis",
    "is not unique in the spell",
    "Spell exceeds 87 episodes",
    "rises by more than expected in the spell",
    "falls in episodes in the spell",
    "is inconsistent in spell",
    "UZ05 - Invalid procedure for Casemix grouping purposes",
    "UZ06 - Poorly coded procedure for Casemix grouping purposes",
    "UZ14 - Renal (NRD) Error",
    "UZ11 - Neonatal Critical Care Error",
    "UZ21 - CCAC Inappropriate for NCC",
    "UZ13 - ACC grouping error",
    "UZ03 - Diagnosis Conflicts with Age",
    "UZ04 - Diagnosis Conflicts with Anatomical Site",
    "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total "
    "body surface area(TBSA) code",
};

constexpr std::array<std::string_view, 2> kSectionNames = {"episode", "spell"};

}  // namespace

ErrorEntry ErrorEntry::Message(std::string_view field, std::string_view message) {
  return ErrorEntry{std::string(field), std::string(message), {}, error_code::kMessage, 0};
}

ErrorEntry ErrorEntry::Value(std::string_view field, std::string_view value, int32_t code) {
  return ErrorEntry{std::string(field), std::string(value), {}, code, 0};
}

ErrorEntry ErrorEntry::Indexed(std::string_view field, std::string_view value, int32_t position,
                               int32_t code) {
  return ErrorEntry{std::string(field), std::string(value), std::to_string(position), code, 0};
}

std::string_view ErrorMessage(int32_t code) {
  if (code < 0 || code >= error_code::kCount) return {};
  return kErrorMessages[static_cast<std::size_t>(code)];
}

std::string_view SectionName(int32_t section) {
  if (section < 0 || section >= static_cast<int32_t>(kSectionNames.size())) return {};
  return kSectionNames[static_cast<std::size_t>(section)];
}

}  // namespace veltra
