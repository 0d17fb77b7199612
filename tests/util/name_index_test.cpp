// The name index and the two item name indexes built on it: every listed name finds its own slot,
// and anything else (other case, a prefix, a longer name, the empty text) finds none.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>

#include "util/item_names.h"
#include "util/name_index.h"

namespace veltra {
namespace {

constexpr std::array<std::string_view, 4> kSmallNames = {"A", "AB", "ABC", ""};
constexpr NameIndex kSmall{kSmallNames};
static_assert(kSmall.Slot("AB") == 1 && kSmall.Slot("") == 3 && kSmall.Slot("B") == -1,
              "the index is usable at compile time");

template <std::size_t kCount>
void ExpectEveryNameAtItsSlot(const NameIndex& index,
                              const std::array<std::string_view, kCount>& names) {
  ASSERT_EQ(index.count(), kCount);
  for (std::size_t slot = 0; slot < kCount; ++slot) {
    EXPECT_EQ(index.Slot(names[slot]), static_cast<int>(slot)) << names[slot];
    EXPECT_EQ(index.Name(static_cast<int>(slot)), names[slot]);
  }
}

TEST(NameIndex, EveryListedNameFindsItsOwnSlot) {
  ExpectEveryNameAtItsSlot(kSmall, kSmallNames);
  ExpectEveryNameAtItsSlot(kSingleItemNames, kSingleItemNameList);
  ExpectEveryNameAtItsSlot(kMultiItemNames, kMultiItemNameList);
}

TEST(NameIndex, UnlistedNamesFindNoSlot) {
  // clang-format off
  const char* const unlisted[] = {"", "hrg", "HRG ", "HR", "HRGX", "Diagnosis", "ProcedureOl",
                                  "ProcedureOldOld", "GateTriggerFiel", "Errors"};
  // clang-format on
  for (const char* name : unlisted) EXPECT_EQ(kSingleItemNames.Slot(name), -1) << name;
  EXPECT_EQ(kSingleItemNames.Slot(std::string_view("Age\0", 4)), -1);
  EXPECT_EQ(kMultiItemNames.Slot("HRG"), -1);
  EXPECT_EQ(kMultiItemNames.Slot("procedure"), -1);
  EXPECT_EQ(kSmall.Slot("ABCD"), -1);
}

TEST(ItemNames, NoNameIsBothSingleAndMultiValued) {
  std::set<std::string_view> single(kSingleItemNameList.begin(), kSingleItemNameList.end());
  EXPECT_EQ(single.size(), kSingleItemSlots) << "a single-valued name is listed twice";
  for (std::string_view name : kMultiItemNameList) EXPECT_EQ(single.count(name), 0u) << name;
}

}  // namespace
}  // namespace veltra
