// Two reference sets in one process, grouped from 8 threads on both at once, while the default
// set behind the exports is replaced again and again: every reply is right (handle_threads_host),
// and a ThreadSanitizer build of the plug-in and the host reports no data race.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "plugin/reference_sets.h"
#include "support/fixtures.h"
#include "support/thread_sanitizer_build.h"

namespace veltra::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

using veltra::testing::Quote;

// The demo requests of every method, one per line.
std::string RequestsFile() {
  const std::string path =
      FreshWorkFolder("handle-threads-" + std::to_string(getpid())) + "requests.jsonl";
  std::ofstream out(path);
  for (const char* method : {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd"}) {
    std::ifstream in(std::string(SourceDir()) + "/data/demo/activity/" + method + ".jsonl");
    out << in.rdbuf();
  }
  return path;
}

std::string HostArguments(int rounds) {
  std::string arguments;
  for (const std::string& argument :
       {CurrentSet(), std::string(kDefaultReferenceDataKey), NextSet(), std::string(kNextKey),
        RequestsFile(), std::to_string(rounds)}) {
    arguments += ' ';
    arguments += Quote(argument);
  }
  return arguments + " 2>&1";
}

TEST(HandleThreads, EveryReplyIsRightOnEightThreadsOverTwoSets) {
  std::string output;
  EXPECT_EQ(RunCommand(Quote(VELTRA_HANDLE_THREADS_HOST) + HostArguments(20), &output), 0)
      << output;
}

// Runs only as its own ctest entry (plugin_tsan_tests), which shares the ThreadSanitizer build
// with the command's thread test under one lock.
TEST(HandleThreads, ThreadSanitizerSeesNoRace) {
  if (std::getenv("VELTRA_TSAN_TESTS") == nullptr) GTEST_SKIP() << "runs as plugin_tsan_tests";
  if (kSanitizedBuild) GTEST_SKIP() << "runs in the plain build only";
  std::string log;
  const std::string build = ThreadSanitizerBuild("veltra_plugin", log);
  ASSERT_FALSE(build.empty()) << log;
  const std::string host = build + "/handle_threads_host";
  const std::string source = std::string(SourceDir()) + "/tests/plugin/handle_threads_host.cpp";
  const std::string compile =
      Quote(VELTRA_CXX_COMPILER) + " -std=c++20 -O1 -g -fsanitize=thread -fno-omit-frame-pointer" +
      " -I" + Quote(std::string(SourceDir()) + "/include") + " " + Quote(source) + " -o " +
      Quote(host) + " -L" + Quote(build) + " -lveltra_1718 -Wl,-rpath," + Quote(build) + " 2>&1";
  ASSERT_EQ(RunCommand(compile, &log), 0) << log;
  std::string output;
  const int status = RunCommand(kTsanLauncher + Quote(host) + HostArguments(2), &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("ThreadSanitizer"), std::string::npos) << output;
}

}  // namespace
}  // namespace veltra::testing
