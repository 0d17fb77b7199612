// A small Windows host of the plug-in: loads veltra_1718.dll with LoadLibrary, resolves its C
// exports with GetProcAddress, prepares a reference folder given as a Windows path (with its
// trailing backslash) and groups one request per line of standard input, writing one reply per
// line: the same contract as `veltra process`.
//
// Usage: veltra_host.exe DATA_FOLDER\ [PLUGIN.dll]  < requests.jsonl  > replies.jsonl
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using PrepareFunction = bool (*)(const char*);
using ProcessFunction = int32_t (*)(uint32_t, const char*, char*, uint64_t);
using LastErrorFunction = const char* (*)();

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: veltra_host DATA_FOLDER\\ [PLUGIN.dll]\n");
    return 2;
  }
  const std::string pluginPath = argc > 2 ? argv[2] : ModuleFolder() + "veltra_1718.dll";
  HMODULE library = LoadLibraryA(pluginPath.c_str());
  if (library == nullptr) {
    std::fprintf(stderr, "veltra_host: cannot load %s (error %lu)\n", pluginPath.c_str(),
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  auto prepare = Resolve<PrepareFunction>(library, "CS_Prepare");
  auto process = Resolve<ProcessFunction>(library, "CS_Process");
  auto lastError = Resolve<LastErrorFunction>(library, "CS_LastError");
  if (prepare == nullptr || process == nullptr || lastError == nullptr) {
    std::fprintf(stderr, "veltra_host: %s lacks the plug-in exports\n", pluginPath.c_str());
    return 1;
  }
  if (!prepare(argv[1])) {
    std::fprintf(stderr, "veltra_host: prepare failed for %s: %s\n", argv[1], lastError());
  }

  std::vector<char> reply(1 << 16);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
  }
  std::fflush(stdout);
  return 0;
}
