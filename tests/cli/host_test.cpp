// The veltra host command: it loads the plug-in through its C exports and speaks its contract.
#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.h"

namespace {

using veltra::testing::RunCommand;
using veltra::testing::ToolPath;

std::string Tool() { return std::string("'") + ToolPath() + "'"; }

TEST(Host, InfoShowsThePluginsAnswers) {
  std::string output;
  ASSERT_EQ(RunCommand(Tool() + " info", &output), 0);
  EXPECT_NE(output.find("name: Veltra_1718"), std::string::npos) << output;
  EXPECT_NE(output.find("description: Veltra 2017-18"), std::string::npos);
  EXPECT_NE(output.find("version: 1.2"), std::string::npos);
  EXPECT_NE(output.find("protocol: JSON"), std::string::npos);
}

TEST(Host, ProcessAnswersEveryLineEvenWhenPrepareFailsThenExitsOne) {
  std::string output;
  std::string command = "printf '%s\\n%s\\n' '{\"Group\":\"RENAL\",\"Spell\":{}}' 'not json' | " +
                        Tool() + " process --data /nonexistent/ 2>/dev/null";
  ASSERT_EQ(RunCommand(command, &output), 1);
  EXPECT_EQ(output,
            "{\"Success\":false,\"Errors\":[{\"Field\":\"PLUGIN\",\"Message\":\"Unknown grouping "
            "method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL\",\"Value\":\"\",\"Index\":\"\","
            "\"Section\":\"episode\"}],\"Episodes\":[]}\n{}\n");
}

TEST(Host, ProcessReportsAFailedPrepareInOneLine) {
  std::string output;
  ASSERT_EQ(RunCommand(Tool() + " process --data /nonexistent/ </dev/null 2>&1", &output), 1);
  EXPECT_EQ(
      output.find("veltra: prepare failed: the reference folder /nonexistent/ does not exist"), 0u)
      << output;
  EXPECT_EQ(output.find('\n'), output.size() - 1);
}

TEST(Host, LongRepliesGrowTheBuffer) {
  std::string id(100000, 'a');
  std::string output;
  std::string command = "printf '%s\\n' '{\"Group\":\"X\",\"Spell\":{\"Episodes\":[{\"Id\":\"" +
                        id + "\"}]}}' | " + Tool() + " process --data /nonexistent/ 2>/dev/null";
  ASSERT_EQ(RunCommand(command, &output), 1);
  EXPECT_NE(output.find(id + "\",\"Success\":false}]}\n"), std::string::npos);
}

TEST(Host, ExitCodes) {
  EXPECT_EQ(RunCommand(Tool() + " check --data /nonexistent/ >/dev/null 2>&1"), 1);
  EXPECT_EQ(RunCommand(Tool() + " --help >/dev/null 2>&1"), 0);
  EXPECT_EQ(RunCommand(Tool() + " process --help >/dev/null 2>&1"), 0);
  EXPECT_EQ(RunCommand(Tool() + " process >/dev/null 2>&1"), 2);
  EXPECT_EQ(RunCommand(Tool() + " nosuchcommand >/dev/null 2>&1"), 2);
  EXPECT_EQ(RunCommand(Tool() + " --plugin /nonexistent.so info >/dev/null 2>&1"), 1);
}

}  // namespace
