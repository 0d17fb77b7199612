// The code tables of the lists: four-byte codes as words, every other code as a packed text, one
// table to the code that looks.
#include "refdata/code_table.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "refdata/text_pool.h"

namespace veltra {
namespace {

using namespace std::string_literals;

TEST(CodeTable, FindsEveryCodeByItsExactBytesWhateverItsLength) {
  TextPool pool;
  const std::string longCode(40, 'L');
  const std::string codes[] = {""s,      "A"s,        "A0"s,    "A01"s,         "A011"s, "a011"s,
                               "A01\0"s, "\0\0\0\0"s, "A0111"s, "ABCDEFGHIJK"s, longCode};
  CodeTable table;
  int32_t value = 0;
  for (const std::string& code : codes) {
    EXPECT_TRUE(table.try_emplace(pool.Store(code), value++).second) << code;
  }
  EXPECT_FALSE(table.try_emplace("A011", 99).second) << "a code is added once";
  EXPECT_EQ(table.size(), std::size(codes));
  value = 0;
  for (const std::string& code : codes) {
    ASSERT_NE(table.FindValue(code), nullptr) << code;
    EXPECT_EQ(*table.FindValue(code), value++) << code;
  }
  for (const std::string& absent : {"B011"s, "A0112"s, "\0\0\0"s, "A01\1"s, "ABCDEFGHIJ"s}) {
    EXPECT_FALSE(table.contains(absent)) << absent;
  }
  EXPECT_THROW(table.at("ZZZZ"), std::out_of_range);
  EXPECT_EQ(table.at("A01\0"s), 6);
}

TEST(CodeTable, IteratesEachCodeOnceWithItsValueAndComparesByContent) {
  CodeTable table{{"A011", 1}, {"B", 2}, {"C0123", 3}, {"D999", 4}};
  std::map<std::string, int32_t> seen;
  for (auto&& [code, value] : table) {
    seen[std::string(code)] = value;
    value += 10;  // values can be set through the iteration, as the loader does
  }
  EXPECT_EQ(seen,
            (std::map<std::string, int32_t>{{"A011", 1}, {"B", 2}, {"C0123", 3}, {"D999", 4}}));
  EXPECT_EQ(table, (CodeTable{{"D999", 14}, {"C0123", 13}, {"B", 12}, {"A011", 11}}));
  EXPECT_FALSE(table == (CodeTable{{"D999", 14}, {"C0123", 13}, {"B", 12}, {"A011", 1}}));
  EXPECT_FALSE(table == (CodeTable{{"D999", 14}, {"C0123", 13}, {"B", 12}}));
  table["E000"] = 5;
  EXPECT_EQ(table.at("E000"), 5);
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.begin(), table.end());
}

}  // namespace
}  // namespace veltra
