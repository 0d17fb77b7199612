// The field properties: how a host should collect each input item ("required", "default",
// "uppercase", ...), as a default list per item name and overriding lists per grouping method.
// The grouper applies none of them itself; they are published in the schema. Both tables are
// built before any export can run and are read-only afterwards, so any number of threads may look
// them up.
#pragma once

#include <span>
#include <string_view>

namespace veltra {

struct FieldProperty {
  std::string_view name;
  std::string_view value;
};

using FieldProperties = std::span<const FieldProperty>;

// The properties of item `item` for the method named `method`, in order: the method's own list
// when it has one for the item (it replaces the default list whole), else the default list, else
// an empty list. Names are compared exactly.
FieldProperties FieldPropertiesOf(std::string_view method, std::string_view item);

}  // namespace veltra
