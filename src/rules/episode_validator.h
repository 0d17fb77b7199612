// Checks a record's input items against validation lists. Configured once by its grouping method
// (one check per item, in order) and read-only afterwards; Validate runs every check, reports each
// problem as an "is blank" or "is invalid" error on the record, applies the check's repairs
// (default value, flag item) and returns whether the record passed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "util/field_types.h"

namespace veltra {

// One check as a grouping method states it, with named fields, for example
//   {.field = "BRSD", .list = "ACCDays", .blankAllowed = true, .defaultValue = "0"}
// `defaultValue` replaces an invalid value; `errorField` names the errors instead of `field`
// (single-valued items); `flagItem` receives "F" for an invalid value and "E" for a blank one.
struct ItemCheck {
  std::string_view field = {};
  std::string_view list = {};
  bool blankAllowed = false;
  std::string_view defaultValue = {};
  std::string_view errorField = {};
  std::string_view flagItem = {};
};

// A check as the validator keeps it, with its list resolved.
struct FieldCheck {
  std::string field;
  const ValidationList* list = nullptr;
  bool blankAllowed = false;
  FieldType kind = FieldType::kNotListed;
  int slot = -1;  // of `field` among the known names of its kind (util/item_names.h)
  std::string defaultValue;
  std::string errorField;
  std::string flagItem;
};

class EpisodeValidator {
 public:
  explicit EpisodeValidator(const StableTextMap<ValidationList>& validationLists);

  // Adds a check when its list exists; false (and no check) when it does not.
  bool AddCheck(const ItemCheck& check);
  // Each of `checks` in order, as AddCheck; a check whose list is missing is left out.
  void AddChecks(std::span<const ItemCheck> checks);

  bool Validate(DataRecord& record) const;

  const std::vector<FieldCheck>& checks() const { return checks_; }

 private:
  const StableTextMap<ValidationList>* validationLists_;
  std::vector<FieldCheck> checks_;
};

}  // namespace veltra
