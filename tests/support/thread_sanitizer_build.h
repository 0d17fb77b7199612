// Test support: a ThreadSanitizer build of the plug-in and the command in the test work area
// (tsan-build), configured once and kept between runs, so that only the first run compiles
// everything. Tests that use it at the same time must not overlap: ctest gives them one
// RESOURCE_LOCK (tests/CMakeLists.txt).
#pragma once

#include <string>

namespace veltra::testing {

// Configures and builds `target` in the ThreadSanitizer build; its folder, or "" with `log`
// saying what failed.
std::string ThreadSanitizerBuild(const std::string& target, std::string& log);

// Put before a command that runs a sanitized program: halts at the first report with exit status
// 66, and switches address space randomisation off (some kernels randomise more bits than
// ThreadSanitizer's memory layout allows).
inline constexpr const char* kTsanLauncher =
    "TSAN_OPTIONS='halt_on_error=1 exitcode=66' setarch \"$(uname -m)\" -R ";

}  // namespace veltra::testing
