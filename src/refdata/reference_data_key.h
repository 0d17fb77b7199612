// The setting `referenceDataKey`: the key that deciphers the reference files. A host sets it with
// CS_SetReferenceDataKey or the environment variable VELTRA_REFERENCE_DATA_KEY (read at each
// Prepare); without either, the shipped default applies. The key is never logged or shown.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace veltra {

inline constexpr std::string_view kReferenceDataKeyVariable = "VELTRA_REFERENCE_DATA_KEY";
inline constexpr std::string_view kDefaultReferenceDataKey = "QX_2940pinemoth";

// The key the environment gives: the variable's text when it is set (an empty text included,
// which callers refuse), otherwise the shipped default.
inline std::string ReferenceDataKeyFromEnvironment() {
  if (const char* fromEnvironment = std::getenv(std::string(kReferenceDataKeyVariable).c_str())) {
    return fromEnvironment;
  }
  return std::string(kDefaultReferenceDataKey);
}

}  // namespace veltra
