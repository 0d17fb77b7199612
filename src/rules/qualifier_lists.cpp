#include "rules/qualifier_lists.h"

namespace veltra {

bool QualifierLists::IsQualifier(std::string_view code) const {
  for (const ListMap* list : lists) {
    if (InList(list, code)) return true;
  }
  return false;
}

bool QualifierLists::Build(ReferenceResolver& resolver) {
  lists.clear();
  for (std::string_view name : {std::string_view("Approach"), std::string_view("Site")}) {
    const ListMap* list = resolver.List(name);
    if (list == nullptr) return false;
    lists.push_back(list);
  }
  return true;
}

}  // namespace veltra
