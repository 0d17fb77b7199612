#include "refdata/reference_data.h"

namespace veltra {

// Replaced by the loaders of the reference files.
bool ReferenceData::Load(const std::string& folder, std::string_view, std::string* failure) {
  if (failure) *failure = "reference data loading is not available (" + folder + ")";
  return false;
}

}  // namespace veltra
