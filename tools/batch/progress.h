// The console side of a batch run, on standard error: messages about the input (at most a fixed
// number are shown, then a count of the rest) and, only when standard error is a terminal, a
// progress bar with rows done, rows per second and, when the input size is known, time left. The
// bar is redrawn at most a few times a second and is cleared before any message is printed.
// Used from one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace veltra::tool {

class ProgressReport {
 public:
  // `totalBytes` 0 when the input size is unknown (a pipe); messages begin with `command`.
  ProgressReport(std::FILE* out, bool showBar, uint64_t totalBytes,
                 std::string command = "veltra group");

  void SetTotalBytes(uint64_t totalBytes) { totalBytes_ = totalBytes; }
  void Message(const std::string& text);
  void Update(uint64_t rows, uint64_t bytes);
  // Clears the bar and says how many messages were not shown.
  void Finish();

  uint64_t messages() const { return messages_; }
  double Seconds() const;

 private:
  void Clear();
  void Draw();

  std::FILE* out_;
  std::string command_;
  bool showBar_;
  uint64_t totalBytes_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDraw_{};
  uint64_t rows_ = 0;
  uint64_t bytes_ = 0;
  uint64_t messages_ = 0;
  bool drawn_ = false;
};

}  // namespace veltra::tool
