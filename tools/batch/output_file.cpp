#include "batch/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace veltra::tool {
namespace {

namespace fs = std::filesystem;

// The temporaries that a signal removes: fixed slots, so that the handler reads no memory that
// another thread may free. 0 free, 1 being filled, 2 registered.
constexpr std::size_t kSlots = 32;
std::array<std::atomic<int>, kSlots> slotStates{};
std::array<std::array<char, PATH_MAX>, kSlots> slotPaths{};

int Register(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!slotStates[i].compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slotPaths[i].data(), path.c_str(), path.size() + 1);
    slotStates[i].store(2);
    return static_cast<int>(i);
  }
  return -1;
}

void Unregister(int slot) {
  if (slot >= 0) slotStates[static_cast<std::size_t>(slot)].store(0);
}

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Holds the cleaned signals back while it lives: a temporary is made and registered under it, so
// that no signal finds the file made but not yet known.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kCleanedSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// While CommitTogether renames, a signal waits for it to finish.
std::atomic<bool> committing{false};
std::atomic<int> deferredSignal{0};

void RemoveTemporaries(int signal) {
  if (committing.load()) {
    deferredSignal.store(signal);
    return;
  }
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slotStates[i].load() == 2) unlink(slotPaths[i].data());
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

// The folder of `path` and the name of the file in it, the path's link followed when it is one.
std::string Target(const std::string& path) {
  std::error_code status;
  if (fs::is_symlink(fs::symlink_status(path, status))) {
    const fs::path target = fs::canonical(path, status);
    if (!status) return target.string();
  }
  return path;
}

std::string TemporaryPattern(const std::string& path) {
  const fs::path final(path);
  std::string name(1, '.');
  name += final.filename().string();
  name += kPartialMarker;
  name += "XXXXXX";
  return (final.parent_path() / name).string();
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (direct_ && !standard_ && file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (direct_ || temporary_.empty()) return;
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  unlink(temporary_.c_str());
  Unregister(slot_);
  slot_ = -1;
  temporary_.clear();
}

bool OutputFile::Open(const std::string& path, std::string& error, bool sync) {
  sync_ = sync;
  if (path.empty() || path == "-") {
    file_ = stdout;
    standard_ = true;
    direct_ = true;
    shown_ = "standard output";
    return true;
  }
  shown_ = path;
  path_ = Target(path);
  struct stat existing {};
  if (stat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    error = "cannot write " + path + ": it is a folder";
    return false;
  }
  if (stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    direct_ = true;
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) error = "cannot write " + path + ": " + std::strerror(errno);
    return file_ != nullptr;
  }
  temporary_ = TemporaryPattern(path_);
  int descriptor = -1;
  {
    const SignalsHeld held;
    descriptor = mkostemp(temporary_.data(), O_CLOEXEC);
    if (descriptor >= 0) slot_ = Register(temporary_);
  }
  if (descriptor < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    temporary_.clear();
    return false;
  }
  file_ = fdopen(descriptor, "wb");
  if (file_ == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    close(descriptor);
    Discard();
    return false;
  }
  // mkstemp creates the file for its owner only; the output gets the usual permissions, or
  // those of the file it replaces.
  struct stat earlier {};
  if (stat(path_.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode)) {
    fchmod(descriptor, earlier.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
  }
  return true;
}

bool OutputFile::Write(std::string_view text) {
  if (failed_ || file_ == nullptr) return false;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    failed_ = true;
    failedErrno_ = errno;
  }
  return !failed_;
}

std::string OutputFile::FailureText() const {
  if (!failed_) return {};
  return "writing " + shown_ + " failed: " + FailureReason();
}

std::string OutputFile::FailureReason() const {
  return failed_ ? std::strerror(failedErrno_) : std::string();
}

bool OutputFile::Finish(std::string& error) {
  if (finished_) return true;
  if (file_ == nullptr) return false;
  if (!failed_ && std::fflush(file_) != 0) {
    failed_ = true;
    failedErrno_ = errno;
  }
  if (!failed_ && !direct_ && sync_ && fsync(fileno(file_)) != 0) {
    failed_ = true;
    failedErrno_ = errno;
  }
  if (!standard_) {
    if (std::fclose(file_) != 0 && !failed_) {
      failed_ = true;
      failedErrno_ = errno;
    }
    file_ = nullptr;
  }
  if (failed_) {
    error = FailureText();
    Discard();
    return false;
  }
  finished_ = true;
  return true;
}

void OutputFile::Adopt(std::FILE* stream) {
  file_ = stream;
  standard_ = true;
  direct_ = true;
  shown_ = "the output stream";
}

bool OutputFile::Rename(std::string& error) {
  if (direct_) return true;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = "writing " + shown_ + " failed: " + std::strerror(errno);
    Discard();
    return false;
  }
  Unregister(slot_);
  slot_ = -1;
  temporary_.clear();
  return true;
}

bool OutputFile::Commit(std::string& error) {
  OutputFile* self = this;
  return CommitTogether(std::span<OutputFile* const>(&self, 1), error);
}

bool CommitTogether(std::span<OutputFile* const> files, std::string& error) {
  for (OutputFile* file : files) {
    if (file->Finish(error)) continue;
    for (OutputFile* other : files) other->Discard();
    return false;
  }
  committing.store(true);
  bool renamed = true;
  for (OutputFile* file : files) renamed = renamed && file->Rename(error);
  if (!renamed) {
    for (OutputFile* other : files) other->Discard();
  }
  committing.store(false);
  if (const int signal = deferredSignal.exchange(0); signal != 0) RemoveTemporaries(signal);
  return renamed;
}

void InstallTemporaryCleanup() {
  for (int signal : kCleanedSignals) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction cleanup {};
    cleanup.sa_handler = RemoveTemporaries;
    sigemptyset(&cleanup.sa_mask);
    for (int other : kCleanedSignals) sigaddset(&cleanup.sa_mask, other);
    sigaction(signal, &cleanup, nullptr);
  }
}

}  // namespace veltra::tool
