#include "util/field_types.h"

#include "util/item_names.h"

namespace veltra {

static_assert(kSingleItemNameList[kListedSingleItems - 1] == "SpellEpiDurValue" &&
              kSingleItemNameList[kListedSingleItems] == "GateTriggerField");

// The field type table is the listed part of the item name indexes: the first
// kListedSingleItems single-valued names and every multi-valued name.
FieldType FieldTypeOf(std::string_view name) {
  const int single = kSingleItemNames.Slot(name);
  if (single >= 0) {
    return static_cast<std::size_t>(single) < kListedSingleItems ? FieldType::kSingle
                                                                 : FieldType::kNotListed;
  }
  return kMultiItemNames.Slot(name) >= 0 ? FieldType::kMulti : FieldType::kNotListed;
}

ItemRef ResolveItem(std::string_view name) {
  const int single = kSingleItemNames.Slot(name);
  if (single >= 0) {
    if (static_cast<std::size_t>(single) < kListedSingleItems) {
      return {name, FieldType::kSingle, single};
    }
    return {name, FieldType::kNotListed, -1};
  }
  const int multi = kMultiItemNames.Slot(name);
  if (multi >= 0) return {name, FieldType::kMulti, multi};
  return {name, FieldType::kNotListed, -1};
}

}  // namespace veltra
