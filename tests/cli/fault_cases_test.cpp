// Faults a careful user and a host developer meet, one table row each, run against the real
// commands: outputs that name an input, interruptions, a full disk, input that is not an extract,
// reference data cut short or changed, a wrong key, a second Prepare that fails. Each row says the
// exit code and what the message names; a row that fails leaves every file that was there before
// byte for byte as it was, and creates nothing (but the temporaries kill -9 leaves, whose names
// say what they are). Rows that need a tmpfs of their own (a full disk) run as root only.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/fault_cases.h"
#include "support/fixtures.h"

extern char** environ;

namespace veltra::tool {
namespace {

namespace fs = std::filesystem;
using veltra::testing::EncipheredFixture;
using veltra::testing::FreshWorkFolder;
using veltra::testing::RunCommand;

using veltra::testing::Quote;

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

std::string Expand(std::string text) {
  Replace(text, "{veltra}", Quote(veltra::testing::ToolPath()));
  Replace(text, "{host}", Quote(VELTRA_PREPARE_AGAIN_HOST));
  Replace(text, "{data}", Quote(EncipheredFixture("group-all")));
  Replace(text, "{plain}", Quote(std::string(VELTRA_TEST_FIXTURES) + "/group-all"));
  Replace(text, "{activity}", Quote(std::string(VELTRA_TEST_FIXTURES) + "/group-activity"));
  return text;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every regular file under `folder` with its bytes, by path relative to it.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && !it->is_symlink(error)) {
      files[it->path().lexically_relative(folder).string()] = Contents(it->path());
    } else {
      files[it->path().lexically_relative(folder).string()] = "(not a regular file)";
    }
  }
  return files;
}

bool AnyTemporary(const std::string& folder) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().filename().string().find(".veltra-partial-") != std::string::npos) return true;
  }
  return false;
}

bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error).string() == path) return true;
  }
  return false;
}

// A name such as ".out.csv.veltra-partial-Ab3xYz" beside an out.csv that was there before.
bool IsTemporaryOfAnEarlierFile(const std::string& path,
                                const std::map<std::string, std::string>& before) {
  const fs::path added(path);
  const std::string name = added.filename().string();
  constexpr std::string_view kMarker = ".veltra-partial-";
  const std::size_t marker = name.rfind(kMarker);
  if (name.front() != '.' || marker == std::string::npos ||
      name.size() != marker + kMarker.size() + 6) {
    return false;
  }
  const fs::path final = added.parent_path() / name.substr(1, marker - 1);
  return before.count(final.string()) > 0;
}

struct Ran {
  int exitCode = -1;
  std::string said;
};

// Runs `command` in `folder` as its own process with the default handling of every signal (a
// shell running it in the background would have it ignore SIGINT), feeding the fifo and
// interrupting it as the row says.
Ran RunInterrupted(const FaultCase& test, const std::string& folder, const std::string& command,
                   std::map<std::string, std::string>& before) {
  const std::string log = folder.substr(0, folder.size() - 1) + ".log";
  const std::string script =
      "cd " + Quote(folder) + " && exec env " + command + " > " + Quote(log) + " 2>&1";
  // Opened for reading and writing, so that neither side waits for the other to open it.
  const int fifo = open((folder + test.fifo).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fifo, 0) << test.fifo;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ),
            0);
  posix_spawnattr_destroy(&attributes);
  std::atomic<bool> stop{false};
  auto feed = [&] {
    const std::string bytes = *test.feed ? Contents(folder + test.feed) : std::string();
    for (std::size_t done = 0; done < bytes.size() && !stop;) {
      const ssize_t written = write(fifo, bytes.data() + done, bytes.size() - done);
      if (written > 0) done += static_cast<std::size_t>(written);
      if (written <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // An interruption comes once the command writes; a change while it reads, before it reads on.
  std::thread feeder;
  if (test.wait == Wait::kTemporary) feeder = std::thread(feed);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool waited = false;
  while (!waited && std::chrono::steady_clock::now() < deadline) {
    waited = test.wait == Wait::kTemporary ? AnyTemporary(folder)
                                           : HasOpen(pid, fs::canonical(folder + test.fifo));
    if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(waited) << "the command never reached the point to interrupt";
  if (*test.during) {
    std::string during = test.during;
    Replace(during, "{pid}", std::to_string(pid));
    // Tried again until it holds (a shell opens a fifo given as standard input before the
    // command starts), for at most the time the command has to reach the point.
    bool held = false;
    while (!held && std::chrono::steady_clock::now() < deadline) {
      held = RunCommand("cd " + Quote(folder) + " && " + during + " 2>/dev/null") == 0;
      if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(held) << during;
    before = Snapshot(folder);
  }
  if (!feeder.joinable()) feeder = std::thread(feed);
  if (test.signal != 0) {
    kill(pid, test.signal);
    stop = true;
  }
  feeder.join();
  close(fifo);
  int status = 0;
  waitpid(pid, &status, 0);
  Ran ran;
  ran.exitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  ran.said = Contents(log);
  fs::remove(log);
  return ran;
}

class FaultCasesTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FaultCasesTest, LoseNothingAndSayWhichFile) {
  const FaultCase& test = FaultCases()[GetParam()];
  SCOPED_TRACE(test.name);
  if (test.root && geteuid() != 0) {
    GTEST_SKIP() << test.name << ": needs a tmpfs of its own, which only root may mount";
  }
  const std::string folder = FreshWorkFolder("fault-" + std::to_string(GetParam()));
  ASSERT_EQ(RunCommand("cd " + Quote(folder) + " && ( : ; " + Expand(test.setup) + " ) 2>&1"), 0)
      << test.setup;
  std::map<std::string, std::string> before = Snapshot(folder);
  const std::string command = Expand(test.command);
  Ran ran;
  if (test.wait != Wait::kNothing) {
    ran = RunInterrupted(test, folder, command, before);
  } else {
    ran.exitCode = RunCommand("cd " + Quote(folder) + " && ( " + command + " ) 2>&1", &ran.said);
  }
  // The tmpfs goes when the row ends, after what it holds was compared.
  struct Teardown {
    std::string command;
    ~Teardown() {
      if (!command.empty()) RunCommand(command);
    }
  } teardown{*test.teardown ? "cd " + Quote(folder) + " && " + test.teardown : ""};
  const std::string data = EncipheredFixture("group-all");
  Replace(ran.said, data, "{data}");
  EXPECT_EQ(ran.exitCode, test.exitCode) << ran.said;
  for (const std::string& text : test.said) {
    EXPECT_NE(ran.said.find(text), std::string::npos) << text << "\nin:\n" << ran.said;
  }
  if (*test.neverSaid) {
    EXPECT_EQ(ran.said.find(test.neverSaid), std::string::npos) << ran.said;
  }
  if (*test.check) {
    EXPECT_EQ(RunCommand("cd " + Quote(folder) + " && ( " + Expand(test.check) + " )"), 0)
        << test.check;
  }
  if (!test.unchanged) return;
  const std::map<std::string, std::string> after = Snapshot(folder);
  for (const auto& [path, bytes] : before) {
    auto now = after.find(path);
    EXPECT_TRUE(now != after.end() && now->second == bytes) << path << " changed";
  }
  for (const auto& [path, bytes] : after) {
    if (before.count(path) > 0) continue;
    EXPECT_TRUE(test.temporariesLeft && IsTemporaryOfAnEarlierFile(path, before))
        << path << " was added";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFault, FaultCasesTest,
                         ::testing::Range<std::size_t>(0, FaultCases().size()));

}  // namespace
}  // namespace veltra::tool
