// The command's key: taken out of the environment where /proc shows it, and the process made
// non-dumpable while a key of its own is in use. Each case runs in a child process of its own,
// whose environment and dumpable state it may change.
#include "cli/key_setting.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace veltra::tool {
namespace {

std::string Environ() {
  std::ifstream in("/proc/self/environ", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` in a child; its exit status (0 when every check held).
template <typename Body>
int InChild(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(KeySetting, TheVariableLeavesTheEnvironmentAndTheProcessIsNotDumpable) {
  // setenv puts the key where getenv finds it; the fault cases check /proc/PID/environ of a
  // command started with the key in its environment.
  EXPECT_EQ(InChild([] {
              setenv("VELTRA_REFERENCE_DATA_KEY", "secret-k3y", 1);
              KeySetting keys;
              keys.TakeFromEnvironment();
              std::string error;
              if (!keys.Resolve("", error) || keys.key().view() != "secret-k3y") return 1;
              if (keys.isDefault()) return 2;
              if (std::getenv("VELTRA_REFERENCE_DATA_KEY") != nullptr) return 3;
              if (Environ().find("secret-k3y") != std::string::npos) return 4;
              if (prctl(PR_GET_DUMPABLE) != 0) return 5;
              return 0;
            }),
            0);
}

TEST(KeySetting, TheDefaultKeyLeavesTheProcessAsItWas) {
  EXPECT_EQ(InChild([] {
              unsetenv("VELTRA_REFERENCE_DATA_KEY");
              unsetenv("VELTRA_REFERENCE_DATA_KEY_FILE");
              KeySetting keys;
              keys.TakeFromEnvironment();
              std::string error;
              if (!keys.Resolve("", error) || !keys.isDefault()) return 1;
              return prctl(PR_GET_DUMPABLE) == 1 ? 0 : 2;
            }),
            0);
}

TEST(KeySetting, BothVariablesAreRefused) {
  EXPECT_EQ(InChild([] {
              setenv("VELTRA_REFERENCE_DATA_KEY", "a", 1);
              setenv("VELTRA_REFERENCE_DATA_KEY_FILE", "/nonexistent", 1);
              KeySetting keys;
              keys.TakeFromEnvironment();
              std::string error;
              if (keys.Resolve("", error)) return 1;
              return error.find("set only one") != std::string::npos ? 0 : 2;
            }),
            0);
}

}  // namespace
}  // namespace veltra::tool
