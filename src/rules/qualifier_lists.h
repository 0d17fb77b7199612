// The qualifier lists of a grouping method: the "Approach" and "Site" lists of the reference data,
// in that order, resolved once when the method initialises. A code is a qualifier when it is in
// either list. Read-only after Build.
#pragma once

#include <string_view>
#include <vector>

#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"

namespace veltra {

struct QualifierLists {
  std::vector<const ListMap*> lists;

  // Starts afresh and appends "Approach", then "Site"; false as soon as one is missing (a missing
  // "Site" leaves "Approach" appended).
  bool Build(ReferenceResolver& resolver);

  // True when the code is in either list.
  bool IsQualifier(std::string_view code) const;
  // True for the empty text, otherwise as IsQualifier (the nested rules and RelDataItemInList).
  bool IsQualifierOrEmpty(std::string_view code) const { return code.empty() || IsQualifier(code); }
};

}  // namespace veltra
