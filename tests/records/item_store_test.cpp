// The item store: known names in fixed slots, other names in a tree, one map to its users. The
// emergency medicine method keeps a reference to "HRG" while it adds other items, so a reference
// must survive any number of insertions of either kind; iteration order is slot order, then name.
#include "records/item_store.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "records/data_record.h"

namespace veltra {
namespace {

std::vector<std::pair<std::string, std::string>> Entries(const ItemMap& items) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [name, value] : items) entries.emplace_back(name, value);
  return entries;
}

TEST(ItemStore, SubscriptCreatesAndFindDoesNot) {
  for (const char* name : {"HRG", "NotAKnownItem"}) {
    ItemMap items;
    EXPECT_EQ(items.Find(name), nullptr) << name;
    EXPECT_EQ(items.count(name), 0u) << name;
    EXPECT_THROW(items.at(name), std::out_of_range) << name;
    EXPECT_TRUE(items.empty()) << name;
    items[name] = "x";
    ASSERT_NE(items.Find(name), nullptr) << name;
    EXPECT_EQ(*items.Find(name), "x") << name;
    EXPECT_EQ(items.at(name), "x") << name;
    EXPECT_EQ(items.size(), 1u) << name;
    EXPECT_EQ(items[name], "x") << name << ": a second subscript finds the same value";
  }
}

TEST(ItemStore, ReferencesSurviveInsertionsOfBothKinds) {
  ItemMap items;
  std::string& hrg = items["HRG"];
  std::string& other = items["Zeta"];
  hrg = "AB01A";
  other = "z";
  for (int round = 0; round < 200; ++round) {
    std::string name = "Other";
    name += std::to_string(round);
    items[name].assign(1, 'o');
    items[kSingleItemNameList[static_cast<std::size_t>(round) % kSingleItemSlots]];
  }
  EXPECT_EQ(&items["HRG"], &hrg);
  EXPECT_EQ(&items["Zeta"], &other);
  EXPECT_EQ(hrg, "AB01A");
  EXPECT_EQ(other, "z");
  items.erase("Other7");
  items.erase("Age");
  EXPECT_EQ(&items["HRG"], &hrg);
  EXPECT_EQ(&items["Zeta"], &other);
}

TEST(ItemStore, EraseEmptiesAKnownSlotAndRemovesAnOtherName) {
  ItemMap items{{"HRG", "A"}, {"Other", "B"}};
  EXPECT_EQ(items.erase("HRG"), 1u);
  EXPECT_EQ(items.erase("HRG"), 0u);
  EXPECT_EQ(items.erase("Other"), 1u);
  EXPECT_EQ(items.erase("Other"), 0u);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(items["HRG"], "") << "an erased known item comes back empty";
}

TEST(ItemStore, IterationVisitsKnownSlotsThenOtherNamesByName) {
  ItemMap items;
  items["b-other"] = "4";
  items["Age"] = "3";
  items["a-other"] = "5";
  items["HRG"] = "1";
  items["DGVP"] = "2";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"HRG", "1"}, {"DGVP", "2"}, {"Age", "3"}, {"a-other", "5"}, {"b-other", "4"}};
  EXPECT_EQ(Entries(items), expected);
  items.clear();
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(items.size(), 0u);
  EXPECT_TRUE(Entries(items).empty());
}

TEST(ItemStore, AssignmentFromAListReplacesEverything) {
  ArrayMap arrays{{"Procedure", {"P1"}}, {"Extra", {"E"}}};
  arrays = {{"Diagnosis", {"D1", "D2"}}};
  EXPECT_EQ(arrays.Find("Procedure"), nullptr);
  EXPECT_EQ(arrays.Find("Extra"), nullptr);
  ASSERT_NE(arrays.Find("Diagnosis"), nullptr);
  EXPECT_EQ(*arrays.Find("Diagnosis"), (Values{"D1", "D2"}));
}

// Slots on either side of the first word of the taken-slot set, and the last slot: iteration,
// counting, erasing and clearing see each of them.
TEST(ItemStore, SlotsAcrossWordsAreEachSeen) {
  const std::vector<int> slots = {0, 1, 62, 63, 64, 65, static_cast<int>(kSingleItemSlots) - 1};
  ItemMap items;
  std::vector<std::pair<std::string, std::string>> expected;
  for (int slot : slots) {
    const std::string name(kSingleItemNames.Name(slot));
    items[name] = "v" + std::to_string(slot);
    expected.emplace_back(name, "v" + std::to_string(slot));
  }
  EXPECT_EQ(Entries(items), expected);
  EXPECT_EQ(items.size(), slots.size());
  EXPECT_EQ(items.erase(kSingleItemNames.Name(64)), 1u);
  expected.erase(expected.begin() + 4);
  EXPECT_EQ(Entries(items), expected);
  items.clear();
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(items.begin(), items.end());
  EXPECT_EQ(items[kSingleItemNames.Name(63)], "");
}

}  // namespace
}  // namespace veltra
