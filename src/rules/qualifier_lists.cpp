#include "rules/qualifier_lists.h"

namespace veltra {

bool QualifierLists::IsQualifier(std::string_view code) const {
  for (const ListMap* list : lists) {
    if (InList(list, code)) return true;
  }
  return false;
}

bool InitQualifierLists(QualifierLists& qualifiers, const ReferenceData& referenceData) {
  for (std::string_view name : {std::string_view("Approach"), std::string_view("Site")}) {
    const ListMap* list = referenceData.FindList(name);
    if (list == nullptr) return false;
    qualifiers.lists.push_back(list);
  }
  return true;
}

}  // namespace veltra
