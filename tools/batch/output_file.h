// The files the commands write, each written whole or not at all: standard output for "-" or an
// empty path, else a temporary file in the same folder as the named one, renamed over it by
// Commit once the whole output is written and flushed (and, when asked, synced to the disk). (A
// named file that is not a regular file, such as /dev/null or a pipe, is written directly: it
// cannot be replaced.) Until then the named file (an earlier output) is left exactly as it was; a
// run that fails, or stops before Commit, removes its temporary. A named file that is a symbolic
// link is written through it: its target is replaced. The temporary's name is hidden and says what
// it is ("." NAME
// ".veltra-partial-" six characters), so one left behind by kill -9 is never taken for an output.
//
// With InstallTemporaryCleanup, SIGINT, SIGTERM, SIGHUP and SIGPIPE remove every temporary still
// open before the process ends as the signal asks. Each OutputFile is used from one thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace veltra::tool {

// The part every temporary's name has, after its "." and the final name.
inline constexpr std::string_view kPartialMarker = ".veltra-partial-";

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file; on failure `error` names the file and why. With `sync`, Commit
  // also waits until the disk holds the file, so that it survives a power cut too (which costs
  // about a tenth of a second for 25 MB).
  bool Open(const std::string& path, std::string& error, bool sync = false);
  // Writes to a stream the caller opened and keeps, as to standard output: never closed here.
  void Adopt(std::FILE* stream);
  bool is_open() const { return file_ != nullptr; }
  bool standard() const { return standard_; }
  // Written directly (standard output, a device, a pipe), not through a temporary.
  bool direct() const { return direct_; }
  // The name as given ("standard output" for "-").
  const std::string& name() const { return shown_; }

  // Appends `text`; false (and every later write false) once a write failed.
  bool Write(std::string_view text);
  bool failed() const { return failed_; }
  // Why the first failed write failed, naming the file ("writing out.csv failed: No space left
  // on device"); empty while nothing failed.
  std::string FailureText() const;
  // The system's reason for that failure ("No space left on device").
  std::string FailureReason() const;

  // Flushes (and syncs) and closes the temporary; nothing is renamed yet. False with `error`.
  bool Finish(std::string& error);
  // Finish, then puts the file in place; false with `error` when that failed.
  bool Commit(std::string& error);
  // Removes the temporary; the named file stays as it was.
  void Discard();

 private:
  friend bool CommitTogether(std::span<OutputFile* const> files, std::string& error);
  bool Rename(std::string& error);

  std::FILE* file_ = nullptr;
  bool standard_ = false;
  bool direct_ = false;
  bool sync_ = false;
  bool finished_ = false;
  bool failed_ = false;
  int failedErrno_ = 0;
  int slot_ = -1;  // in the cleanup registry
  std::string shown_;
  std::string path_;  // where the file goes: the given path, or its link's target
  std::string temporary_;
};

// Finishes every file, then renames them all with the signals above held back until the last
// rename is done (on any thread), so a folder of outputs is replaced whole or not at all. On a
// failure before the renames every temporary is removed; `error` names the file.
bool CommitTogether(std::span<OutputFile* const> files, std::string& error);

// Removes the open temporaries when the process is ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE
// (a signal that is ignored stays ignored). For a command's main: a library in someone else's
// process leaves the signals alone.
void InstallTemporaryCleanup();

}  // namespace veltra::tool
