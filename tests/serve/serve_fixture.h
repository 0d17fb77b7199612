// What the tests of veltra serve share: the plug-in loaded as the command loads it, the demo
// reference data enciphered once per test program and opened as a set, and `veltra process` as
// the reference for replies.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "serve/grouper_sets.h"
#include "support/fixtures.h"

namespace veltra::testing {

inline const std::string& DemoData() {
  static const std::string folder = EncipherFolder(
      std::string(SourceDir()) + "/data/demo/reference", "serve-demo-" + std::to_string(getpid()));
  return folder;
}

inline const tool::Plugin& LoadedPlugin() {
  static const std::unique_ptr<tool::Plugin> plugin = [] {
    auto loaded = std::make_unique<tool::Plugin>();
    std::string error;
    if (!loaded->Load(PluginPath(), error)) ADD_FAILURE() << error;
    return loaded;
  }();
  return *plugin;
}

// The demo set opened once, as `veltra serve --data DEMO/` opens it.
inline const serve::GrouperSets& DemoSets() {
  static const std::unique_ptr<serve::GrouperSets> sets = [] {
    auto opened = std::make_unique<serve::GrouperSets>(LoadedPlugin());
    std::string error;
    if (!opened->Open({DemoData()}, {}, error)) ADD_FAILURE() << error;
    return opened;
  }();
  return *sets;
}

// The replies `veltra process` writes for requests of one line each, in order.
inline std::vector<std::string> ProcessCommandReplies(const std::vector<std::string>& requests) {
  const std::string file = FreshWorkFolder("serve-request-" + std::to_string(getpid())) + "in.jsonl";
  FILE* out = std::fopen(file.c_str(), "wb");
  for (const std::string& request : requests) {
    std::fwrite(request.data(), 1, request.size(), out);
    std::fputc('\n', out);
  }
  std::fclose(out);
  std::string text;
  RunCommand(std::string("'") + ToolPath() + "' process --data '" + DemoData() + "' < '" + file + "'",
             &text);
  std::vector<std::string> replies;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) replies.push_back(line);
  return replies;
}

inline std::string ProcessCommandReply(const std::string& request) {
  const std::vector<std::string> replies = ProcessCommandReplies({request});
  return replies.empty() ? std::string() : replies.front();
}

}  // namespace veltra::testing
