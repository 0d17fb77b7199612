#include "records/error_entry.h"

#include <array>
#include <string>

namespace veltra {
namespace {

struct CatalogueEntry {
  ErrorCode code;
  std::string_view text;  // as the reference data names it; empty when it never does
  std::string_view message;
};

// In code order: a code's entry is at the code's own index.
constexpr CatalogueEntry kCatalogue[] = {
    {ErrorCode::kNone, "", ""},
    {ErrorCode::kMessage, "", "Backwards compatibility"},
    {ErrorCode::kBlank, "", "is blank"},
    {ErrorCode::kInvalid, "", "is invalid"},
    {ErrorCode::kUZ01, "UZ01", "UZ01 - Invalid Primary Diagnosis"},
    {ErrorCode::kUZ02, "UZ02", "UZ02 - Poorly Coded Primary Diagnosis"},
    {ErrorCode::kNotUnique, "", "is not unique in the spell"},
    {ErrorCode::kSpellTooLong, "", "Spell exceeds 87 episodes"},
    {ErrorCode::kRisesTooMuch, "", "rises by more than expected in the spell"},
    {ErrorCode::kFalls, "", "falls in episodes in the spell"},
    {ErrorCode::kInconsistent, "", "is inconsistent in spell"},
    {ErrorCode::kUZ05, "UZ05", "UZ05 - Invalid procedure for Casemix grouping purposes"},
    {ErrorCode::kUZ06, "UZ06", "UZ06 - Poorly coded procedure for Casemix grouping purposes"},
    {ErrorCode::kUZ14, "UZ14", "UZ14 - Renal (NRD) Error"},
    {ErrorCode::kUZ11, "UZ11", "UZ11 - Neonatal Critical Care Error"},
    {ErrorCode::kUZ21, "UZ21", "UZ21 - CCAC Inappropriate for NCC"},
    {ErrorCode::kUZ13, "UZ13", "UZ13 - ACC grouping error"},
    {ErrorCode::kUZ03, "UZ03", "UZ03 - Diagnosis Conflicts with Age"},
    {ErrorCode::kUZ04, "UZ04", "UZ04 - Diagnosis Conflicts with Anatomical Site"},
    {ErrorCode::kUZ15, "UZ15",
     "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total "
     "body surface area(TBSA) code"},
};

constexpr bool InCodeOrder() {
  for (std::size_t index = 0; index < std::size(kCatalogue); ++index) {
    if (static_cast<std::size_t>(kCatalogue[index].code) != index) return false;
  }
  return true;
}
static_assert(InCodeOrder());

constexpr std::array<std::string_view, 2> kSectionNames = {"episode", "spell"};

}  // namespace

ErrorEntry ErrorEntry::Message(std::string_view field, std::string_view message) {
  return ErrorEntry{std::string(field), std::string(message), {}, ErrorCode::kMessage, 0};
}

ErrorEntry ErrorEntry::Value(std::string_view field, std::string_view value, ErrorCode code) {
  return ErrorEntry{std::string(field), std::string(value), {}, code, 0};
}

ErrorEntry ErrorEntry::Indexed(std::string_view field, std::string_view value, int32_t position,
                               ErrorCode code) {
  return ErrorEntry{std::string(field), std::string(value), std::to_string(position), code, 0};
}

std::string_view ErrorMessage(ErrorCode code) {
  const auto index = static_cast<std::size_t>(code);
  if (index >= std::size(kCatalogue)) return {};
  return kCatalogue[index].message;
}

ErrorCode ReportedErrorCode(std::string_view text, std::initializer_list<ErrorCode> reported) {
  if (text.empty()) return ErrorCode::kNone;
  for (ErrorCode code : reported) {
    if (kCatalogue[static_cast<std::size_t>(code)].text == text) return code;
  }
  return ErrorCode::kNone;
}

std::string_view SectionName(int32_t section) {
  if (section < 0 || section >= static_cast<int32_t>(kSectionNames.size())) return {};
  return kSectionNames[static_cast<std::size_t>(section)];
}

}  // namespace veltra
