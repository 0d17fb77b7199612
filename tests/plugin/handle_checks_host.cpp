// The handle checks on Windows: loads veltra_1718.dll as a host does (LoadLibrary,
// GetProcAddress) and runs the same cases as the Linux tests (handle_checks.cpp).
//
// Usage: handle_checks.exe CURRENT\ NEXT\ NEXT_KEY WORK\   (exit 0 when every check passed)
#include <windows.h>

#include <cstdio>
#include <string>

#include "plugin/handle_checks.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: handle_checks CURRENT\\ NEXT\\ NEXT_KEY WORK\\\n");
    return 2;
  }
  HMODULE library = LoadLibraryA("veltra_1718.dll");
  if (library == nullptr) {
    std::fprintf(stderr, "handle_checks: cannot load veltra_1718.dll (error %lu)\n",
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  veltra::testing::HandleApi api;
  if (!veltra::testing::ResolveHandleApi(api, [library](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(library, name));
      })) {
    std::fprintf(stderr, "handle_checks: veltra_1718.dll lacks an export\n");
    return 1;
  }
  const veltra::testing::HandleCheckFolders folders{argv[1], argv[2], argv[3], argv[4]};
  const auto failures = veltra::testing::RunHandleChecks(api, folders);
  for (const std::string& failure : failures) std::fprintf(stderr, "FAILED: %s\n", failure.c_str());
  std::printf("handle_checks: %s\n", failures.empty() ? "all checks passed" : "checks failed");
  return failures.empty() ? 0 : 1;
}
