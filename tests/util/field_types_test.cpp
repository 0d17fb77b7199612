// The field type table: the listed single-valued names, every multi-valued name, nothing else.
#include <gtest/gtest.h>

#include "util/field_types.h"
#include "util/item_names.h"

namespace veltra {
namespace {

TEST(FieldTypes, KnownNamesAndCase) {
  EXPECT_EQ(FieldTypeOf("Diagnosis"), FieldType::kMulti);
  EXPECT_EQ(FieldTypeOf("Age"), FieldType::kSingle);
  EXPECT_EQ(FieldTypeOf("ADMIMETH"), FieldType::kSingle);
  EXPECT_EQ(FieldTypeOf("SpellEpiDurValue"), FieldType::kSingle);
  EXPECT_EQ(FieldTypeOf("BP"), FieldType::kMulti);
  EXPECT_EQ(FieldTypeOf("Errors"), FieldType::kNotListed);
  EXPECT_EQ(FieldTypeOf("diagnosis"), FieldType::kNotListed);
}

TEST(FieldTypes, WorkingItemsAreNotListed) {
  for (std::size_t slot = 0; slot < kSingleItemSlots; ++slot) {
    const FieldType expected =
        slot < kListedSingleItems ? FieldType::kSingle : FieldType::kNotListed;
    EXPECT_EQ(FieldTypeOf(kSingleItemNameList[slot]), expected) << kSingleItemNameList[slot];
  }
  for (std::string_view name : kMultiItemNameList) EXPECT_EQ(FieldTypeOf(name), FieldType::kMulti);
}

}  // namespace
}  // namespace veltra
