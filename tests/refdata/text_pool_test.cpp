// The text pool behind the reference tables, and the packed code keys of the lists.
#include "refdata/text_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refdata/packed_text.h"
#include "refdata/reference_data.h"

namespace veltra {
namespace {

using namespace std::string_literals;

TEST(TextPool, StoredTextsKeepTheirBytesAndAddressesThroughAMove) {
  TextPool pool;
  const std::string withNul = "A\0B"s;
  const std::string_view stored = pool.Store(withNul);
  EXPECT_EQ(stored, withNul);
  EXPECT_NE(stored.data(), withNul.data());
  EXPECT_TRUE(pool.Store("").empty());
  const std::string longText(200000, 'x');
  const std::string_view storedLong = pool.Store(longText);
  std::vector<std::string_view> many;
  for (int number = 0; number < 30000; ++number) many.push_back(pool.Store(std::to_string(number)));

  TextPool moved(std::move(pool));
  TextPool target;
  target = std::move(moved);
  EXPECT_EQ(stored, withNul);
  EXPECT_EQ(storedLong, longText);
  for (int number = 0; number < 30000; ++number) {
    ASSERT_EQ(many[number], std::to_string(number));
  }
  EXPECT_EQ(target.Store("after"), "after");
  EXPECT_EQ(pool.Store("again"), "again") << "a moved-from pool starts afresh";
  EXPECT_EQ(stored, withNul);
}

TEST(PackedText, ListCodesAreExactByteStrings) {
  static_assert(sizeof(std::pair<PackedText, int32_t>) <= 16);
  TextPool pool;
  ListMap list;
  list[pool.Store("A\0B"s)] = 1;
  list[pool.Store("A")] = 2;
  list[pool.Store("")] = 3;
  int32_t value = 0;
  ASSERT_TRUE(ListValue(&list, "A\0B"s, value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(ListValue(&list, "A", value));
  EXPECT_EQ(value, 2);
  ASSERT_TRUE(ListValue(&list, "", value));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(InList(&list, "A\0"s));
  EXPECT_FALSE(InList(&list, "a"));
}

TEST(PackedText, ShortCodesAreHeldInTheSlotLongerOnesViewTheirText) {
  const std::string eleven = "ABCDEFGHIJK";
  const std::string twelve = "ABCDEFGHIJKL";
  const std::string huge(5000, 'x');
  for (const std::string& text : {std::string(), "A"s, "A\0B"s, eleven, twelve, huge}) {
    const PackedText packed(text);
    EXPECT_EQ(packed.view(), text);
    const bool held = text.size() <= PackedText::kInlineBytes;
    EXPECT_EQ(packed.view().data() == static_cast<const void*>(&packed), held) << text.size();
    EXPECT_EQ(packed, PackedText(std::string(text)));
  }
  EXPECT_FALSE(PackedText(eleven) == PackedText(twelve));
  EXPECT_FALSE(PackedText("A") == PackedText("A\0"s));
  // A table that grows moves the held codes with their slots.
  const auto code = [&twelve](int number) {
    std::string text = std::to_string(number * 7919);
    if (number % 3 == 0) text.append(twelve);
    return text;
  };
  TextPool pool;
  ListMap list;
  for (int number = 0; number < 3000; ++number) list[pool.Store(code(number))] = number;
  for (int number = 0; number < 3000; ++number) {
    int32_t value = -1;
    ASSERT_TRUE(ListValue(&list, code(number), value));
    EXPECT_EQ(value, number);
  }
}

}  // namespace
}  // namespace veltra
