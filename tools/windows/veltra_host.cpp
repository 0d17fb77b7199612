// A small Windows host of the plug-in: loads veltra_1718.dll with LoadLibrary, resolves its C
// exports with GetProcAddress and groups one request per line of standard input, writing one
// reply per line: the same contract as `veltra process`.
//
// Usage: veltra_host.exe DATA_FOLDER\ [PLUGIN.dll]  < requests.jsonl  > replies.jsonl
//          prepares the folder (with its trailing backslash) through CS_Prepare and groups
//          through CS_Process.
//        veltra_host.exe --open DATA_FOLDER... < requests.jsonl > replies.jsonl
//          opens each folder as a grouper of its own (veltra_open, with the key setting) and
//          writes, for each request, one reply per folder in the order given.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "veltra/veltra.h"

namespace {

std::string ModuleFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string module(path, length);
  return module.substr(0, module.find_last_of("\\/") + 1);
}

template <typename Function>
Function Resolve(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

HMODULE LoadPlugin(const std::string& path) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr) {
    std::fprintf(stderr, "veltra_host: cannot load %s (error %lu)\n", path.c_str(),
                 static_cast<unsigned long>(GetLastError()));
  }
  return library;
}

// Each line of standard input without its line end, passed to `group`, which writes the reply.
template <typename Group>
void EachRequest(Group group) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    group(line);
  }
  std::fflush(stdout);
}

int ThroughTheExports(const char* folder, const std::string& pluginPath) {
  HMODULE library = LoadPlugin(pluginPath);
  if (library == nullptr) return 1;
  auto prepare = Resolve<CS_PrepareFn>(library, "CS_Prepare");
  auto process = Resolve<CS_ProcessFn>(library, "CS_Process");
  auto lastError = Resolve<CS_LastErrorFn>(library, "CS_LastError");
  if (prepare == nullptr || process == nullptr || lastError == nullptr) {
    std::fprintf(stderr, "veltra_host: %s lacks the plug-in exports\n", pluginPath.c_str());
    return 1;
  }
  if (!prepare(folder)) {
    std::fprintf(stderr, "veltra_host: prepare failed for %s: %s\n", folder, lastError());
  }
  std::vector<char> reply(1 << 16);
  EachRequest([&](const std::string& line) {
    for (;;) {
      int32_t result = process(0, line.c_str(), reply.data(), reply.size());
      if (result > 0 && static_cast<std::size_t>(result) < reply.size()) {
        std::fwrite(reply.data(), 1, static_cast<std::size_t>(result) - 1, stdout);
        break;
      }
      if (result <= 0) break;
      reply.resize(static_cast<std::size_t>(result) + 1);
    }
    std::fputc('\n', stdout);
  });
  return 0;
}

int ThroughHandles(int count, char** folders) {
  const std::string pluginPath = ModuleFolder() + "veltra_1718.dll";
  HMODULE library = LoadPlugin(pluginPath);
  if (library == nullptr) return 1;
  auto open = Resolve<veltra_open_fn>(library, "veltra_open");
  auto process = Resolve<veltra_process_fn>(library, "veltra_process");
  auto close = Resolve<veltra_close_fn>(library, "veltra_close");
  if (open == nullptr || process == nullptr || close == nullptr) {
    std::fprintf(stderr, "veltra_host: %s lacks the handle interface\n", pluginPath.c_str());
    return 1;
  }
  std::vector<veltra_grouper*> groupers;
  for (int i = 0; i < count; ++i) {
    veltra_error err;
    groupers.push_back(open(folders[i], nullptr, 0, &err));
    if (groupers.back() == nullptr) {
      std::fprintf(stderr, "veltra_host: cannot open %s: %s\n", folders[i], err.message);
      return 1;
    }
  }
  std::vector<char> reply(1 << 16);
  EachRequest([&](const std::string& line) {
    for (veltra_grouper* grouper : groupers) {
      int64_t needed = process(grouper, line.data(), line.size(), reply.data(), reply.size());
      if (needed > static_cast<int64_t>(reply.size())) {
        reply.resize(static_cast<std::size_t>(needed));
        needed = process(grouper, line.data(), line.size(), reply.data(), reply.size());
      }
      if (needed > 0) std::fwrite(reply.data(), 1, static_cast<std::size_t>(needed) - 1, stdout);
      std::fputc('\n', stdout);
    }
  });
  for (veltra_grouper* grouper : groupers) close(grouper);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--open") == 0) return ThroughHandles(argc - 2, argv + 2);
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: veltra_host DATA_FOLDER\\ [PLUGIN.dll]\n"
                 "       veltra_host --open DATA_FOLDER... \n");
    return 2;
  }
  return ThroughTheExports(argv[1], argc > 2 ? argv[2] : ModuleFolder() + "veltra_1718.dll");
}
