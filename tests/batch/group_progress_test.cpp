#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "batch/progress.h"

namespace veltra::tool {
namespace {

std::string Written(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;) text.append(chunk, n);
  return text;
}

TEST(GroupProgressTest, MessagesBeyondTheFirstHundredAreCountedNotShown) {
  std::FILE* file = std::tmpfile();
  ProgressReport progress(file, false, 0);
  for (int i = 1; i <= 150; ++i) progress.Message("problem " + std::to_string(i));
  progress.Update(10, 100);
  progress.Finish();
  const std::string text = Written(file);
  EXPECT_NE(text.find("veltra group: problem 100\n"), std::string::npos);
  EXPECT_EQ(text.find("problem 101"), std::string::npos);
  EXPECT_NE(text.find("veltra group: 50 further messages not shown\n"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos) << "no bar when not on a terminal";
  std::fclose(file);
}

TEST(GroupProgressTest, BarShowsRowsAndIsClearedBeforeAMessage) {
  std::FILE* file = std::tmpfile();
  ProgressReport progress(file, true, 1000);
  progress.Update(42, 250);
  progress.Message("late problem");
  progress.Finish();
  const std::string text = Written(file);
  EXPECT_EQ(text.find("\r[#######                       ]  25% 42 rows"), 0u) << text;
  EXPECT_NE(text.find("left\033[K\r\033[Kveltra group: late problem\n"), std::string::npos) << text;
  std::fclose(file);
}

}  // namespace
}  // namespace veltra::tool
