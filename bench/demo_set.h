// The demo set for the grouping benchmarks: the demo requests of every method
// (data/demo/activity/*.jsonl, one request per line) and the demo reference tables, enciphered
// into the benchmark work area with our `veltra refdata encrypt`.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace veltra::bench {

inline std::vector<std::string> LoadDemoRequests() {
  std::vector<std::string> requests;
  const std::filesystem::path folder =
      std::filesystem::path(VELTRA_SOURCE_DIR) / "data/demo/activity";
  for (const char* method : {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd"}) {
    std::ifstream in(folder / (std::string(method) + ".jsonl"));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) requests.push_back(line);
    }
  }
  return requests;
}

// The enciphered folder (ending in "/") under the work area's `name`, or "" when enciphering
// failed or the command was not built.
inline std::string EncipherDemoData(const std::string& name) {
#ifdef VELTRA_TOOL_PATH
  const std::string target = std::string(VELTRA_BENCH_WORK) + "/" + name + "/";
  std::filesystem::create_directories(target);
  const std::string command = std::string("'") + VELTRA_TOOL_PATH + "' refdata encrypt --force '" +
                              VELTRA_SOURCE_DIR + "/data/demo/reference/' '" + target +
                              "' >/dev/null";
  if (std::system(command.c_str()) == 0) return target;
#endif
  (void)name;
  return {};
}

}  // namespace veltra::bench
