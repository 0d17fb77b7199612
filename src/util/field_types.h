// The field type table: for every item name the grouper knows, whether it is single-valued (kept
// in a record's items) or multi-valued (kept in its arrays). Built before any export can run and
// read-only afterwards, so any number of threads may look names up.
#pragma once

#include <string_view>

namespace veltra {

enum class FieldType : int { kNotListed = 0, kSingle = 1, kMulti = 2 };

// The field type of a name (exact, case-sensitive); kNotListed for a name the table lacks.
FieldType FieldTypeOf(std::string_view name);

// A name of the table resolved once, so that code which meets it for every record finds the item
// by its slot: `slot` indexes the single-valued names (kSingle) or the multi-valued names (kMulti)
// of util/item_names.h; -1 with kNotListed.
struct ItemRef {
  std::string_view name;
  FieldType type = FieldType::kNotListed;
  int slot = -1;
};

// `name` resolved; the view is kept, so `name` must outlive the result.
ItemRef ResolveItem(std::string_view name);

}  // namespace veltra
