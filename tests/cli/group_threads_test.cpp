// `veltra group` on several threads: the output is the same with 1 and with 8 threads, and a
// ThreadSanitizer build of the plug-in and the command, grouping with 8 threads at once, reports
// no data race (CS_Process may be called from several threads after CS_Prepare).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "support/fixtures.h"
#include "support/thread_sanitizer_build.h"

namespace {

using veltra::testing::EncipheredFixture;
using veltra::testing::FreshWorkFolder;
using veltra::testing::RunCommand;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

using veltra::testing::Quote;

using veltra::testing::ReadFile;

// The fixture's activity file for `method` repeated `copies` times, each copy with its own
// spell identifiers, so that many spells are in flight at once.
std::string RepeatedActivity(const std::string& method, int copies, const std::string& folder) {
  const std::string source =
      std::string(VELTRA_TEST_FIXTURES) + "/group-activity/" + method + ".csv";
  std::ifstream in(source);
  std::string header;
  std::getline(in, header);
  std::string rows;
  for (std::string line; std::getline(in, line);) rows += line + "\n";
  const std::string path = folder + method + "-repeated.csv";
  std::ofstream out(path, std::ios::binary);
  out << header << "\n";
  for (int copy = 0; copy < copies; ++copy) {
    std::istringstream lines(rows);
    for (std::string line; std::getline(lines, line);) out << copy << "-" << line << "\n";
  }
  return path;
}

// "tool group ..." writing output and errors next to the input; returns the exit status.
int Group(const std::string& tool, const std::string& method, const std::string& input, int threads,
          const std::string& tag, const std::string& extraEnvironment = "") {
  const std::string command =
      extraEnvironment + Quote(tool) + " group --method " + method + " --data " +
      Quote(EncipheredFixture("group-all")) + " --threads " + std::to_string(threads) + " " +
      Quote(input) + " -o " + Quote(input + "." + tag + ".out") + " --errors " +
      Quote(input + "." + tag + ".errors") + " 2>" + Quote(input + "." + tag + ".log");
  return RunCommand(command);
}

const char* const kMethods[] = {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(GroupThreadsTest, OneAndEightThreadsWriteTheSameOutput) {
  const std::string folder = FreshWorkFolder("group-threads");
  for (const char* method : kMethods) {
    const std::string input = RepeatedActivity(Lower(method), 60, folder);
    const int one = Group(veltra::testing::ToolPath(), method, input, 1, "t1");
    const int eight = Group(veltra::testing::ToolPath(), method, input, 8, "t8");
    EXPECT_EQ(one, eight) << method;
    const std::string output = ReadFile(input + ".t1.out");
    EXPECT_GT(output.size(), 1000u) << method << ": " << ReadFile(input + ".t1.log");
    EXPECT_EQ(output, ReadFile(input + ".t8.out")) << method;
    EXPECT_EQ(ReadFile(input + ".t1.errors"), ReadFile(input + ".t8.errors")) << method;
  }
}

// Builds the plug-in and the command with -fsanitize=thread into the test work area (kept between
// runs, so only the first run compiles everything) and groups every method on 8 threads.
TEST(GroupThreadsTest, ThreadSanitizerSeesNoRaceWhileGroupingOnEightThreads) {
  if (kSanitizedBuild) GTEST_SKIP() << "runs in the plain build only";
  std::string log;
  const std::string build = veltra::testing::ThreadSanitizerBuild("veltra", log);
  ASSERT_FALSE(build.empty()) << log;

  const std::string folder = FreshWorkFolder("group-tsan");
  for (const char* method : kMethods) {
    const std::string input = RepeatedActivity(Lower(method), 20, folder);
    const int status =
        Group(build + "/veltra", method, input, 8, "tsan", veltra::testing::kTsanLauncher);
    const std::string report = ReadFile(input + ".tsan.log");
    EXPECT_NE(status, 66) << method << ":\n" << report;
    EXPECT_EQ(report.find("ThreadSanitizer"), std::string::npos) << method << ":\n" << report;
    Group(veltra::testing::ToolPath(), method, input, 1, "plain");
    EXPECT_EQ(ReadFile(input + ".tsan.out"), ReadFile(input + ".plain.out")) << method;
  }
}

}  // namespace
