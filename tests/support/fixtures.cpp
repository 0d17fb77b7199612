#include "support/fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "veltra/plugin.h"

namespace veltra::testing {
namespace fs = std::filesystem;

std::string FreshWorkFolder(const std::string& workName) {
  fs::path folder = fs::path(VELTRA_TEST_WORK) / workName;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder.string() + "/";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;) text.append(chunk, n);
  int status = pclose(pipe);
  if (output) *output = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string EncipherFolder(const std::string& plainFolder, const std::string& workName) {
  std::string target = FreshWorkFolder(workName);
  std::string command = std::string("'") + ToolPath() + "' refdata encrypt --force '" +
                        plainFolder + "/' '" + target + "' 2>&1";
  std::string output;
  if (RunCommand(command, &output) != 0) {
    throw std::runtime_error("enciphering " + plainFolder + " failed: " + output);
  }
  return target;
}

std::string EncipheredFixture(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::string> done;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = done.find(name);
  if (found != done.end()) return found->second;
  std::string folder = EncipherFolder(std::string(VELTRA_TEST_FIXTURES) + "/" + name,
                                      "fixture-" + name + "-" + std::to_string(getpid()));
  done.emplace(name, folder);
  return folder;
}

std::string ProcessRequest(std::string_view request) {
  std::string text(request);
  std::vector<char> reply(1 << 20);
  for (;;) {
    int32_t length = CS_Process(0, text.c_str(), reply.data(), reply.size());
    if (length <= 0) return {};
    if (static_cast<std::size_t>(length) < reply.size()) {
      return std::string(reply.data(), static_cast<std::size_t>(length) - 1);
    }
    reply.resize(static_cast<std::size_t>(length) + 1);
  }
}

}  // namespace veltra::testing
