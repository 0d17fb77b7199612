#include "support/thread_sanitizer_build.h"

#include "support/fixtures.h"

namespace veltra::testing {

std::string ThreadSanitizerBuild(const std::string& target, std::string& log) {
  const std::string build = std::string(VELTRA_TEST_WORK) + "/tsan-build";
  const std::string flags = "-fsanitize=thread -fno-omit-frame-pointer";
  const std::string configure =
      "cmake -S " + Quote(SourceDir()) + " -B " + Quote(build) +
      " -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_BUILD_TESTS=OFF"
      " -DVELTRA_BUILD_BENCH=OFF -DVELTRA_SANITIZE=OFF '-DCMAKE_CXX_FLAGS=" +
      flags +
      "' '-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread'"
      " '-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread' >/dev/null 2>&1";
  if (RunCommand(configure) != 0) {
    log = "configuring failed: " + configure;
    return {};
  }
  if (RunCommand("cmake --build " + Quote(build) + " --target " + target + " 2>&1", &log) != 0) {
    return {};
  }
  return build;
}

}  // namespace veltra::testing
