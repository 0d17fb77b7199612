// Page memory: arrays that start value-initialised and move without copying, and an allocator
// that a hash table can grow and shrink in.
#include "refdata/page_memory.h"

#include <gtest/gtest.h>

#include <boost/unordered/unordered_flat_set.hpp>

#include <cstdint>
#include <string>
#include <utility>

namespace veltra {
namespace {

TEST(PageMemory, ArraysStartZeroedAndMoveTheirPages) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{1024}, std::size_t{100000}}) {
    PageArray<int32_t> values(count);
    ASSERT_EQ(values.size(), count);
    for (std::size_t index = 0; index < count; ++index) ASSERT_EQ(values[index], 0) << index;
    values[count - 1] = 7;
    const int32_t* pages = values.data();
    PageArray<int32_t> moved(std::move(values));
    EXPECT_EQ(moved.data(), pages);
    EXPECT_EQ(moved[count - 1], 7);
    EXPECT_EQ(values.size(), 0u);
    values = std::move(moved);
    EXPECT_EQ(values.data(), pages);
  }
}

TEST(PageMemory, AHashTableGrowsInPages) {
  boost::unordered_flat_set<int32_t, boost::hash<int32_t>, std::equal_to<int32_t>,
                            PageAllocator<int32_t>>
      codes;
  for (int32_t code = 0; code < 50000; ++code) codes.insert(code * 3);
  EXPECT_EQ(codes.size(), 50000u);
  EXPECT_TRUE(codes.contains(149997));
  EXPECT_FALSE(codes.contains(149998));
  codes.clear();
  codes.rehash(0);
  EXPECT_TRUE(codes.empty());
}

}  // namespace
}  // namespace veltra
