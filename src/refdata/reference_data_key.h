// The setting `referenceDataKey`: the key that deciphers the reference files. A host sets it with
// CS_SetReferenceDataKey or the environment variable VELTRA_REFERENCE_DATA_KEY (read at each
// Prepare); without either, the shipped default applies. The key is never logged or shown.
#pragma once

#include <string_view>

namespace veltra {

inline constexpr std::string_view kReferenceDataKeyVariable = "VELTRA_REFERENCE_DATA_KEY";
inline constexpr std::string_view kDefaultReferenceDataKey = "QX_2940pinemoth";

}  // namespace veltra
