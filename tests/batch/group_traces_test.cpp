// Where `veltra group --explain` writes its traces.
#include <gtest/gtest.h>

#include <string>

#include "batch/run.h"

namespace veltra::tool {
namespace {

TEST(GroupTracesTest, TracesGoBesideTheOutputOrIntoTheCurrentFolder) {
  const struct {
    const char* output;
    const char* traces;
  } cases[] = {
      {"", "traces.jsonl"},
      {"-", "traces.jsonl"},
      {"out/grouped.csv", "out/grouped.csv.traces.jsonl"},
      {"/dev/null", "traces.jsonl"},  // a device has no folder to write beside
  };
  for (const auto& test : cases) {
    BatchOptions options;
    options.output = test.output;
    EXPECT_EQ(TracesPath(options), test.traces) << test.output;
  }
}

}  // namespace
}  // namespace veltra::tool
