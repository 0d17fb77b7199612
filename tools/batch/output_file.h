// A file the batch writes: standard output for "-" or an empty path, else a temporary file beside
// the named one, renamed to it by Commit. A run that stops before Commit (or a failed write)
// leaves the named file as it was: never half-written. Used from one thread.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace veltra::tool {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file; on failure `error` names the file and why.
  bool Open(const std::string& path, std::string& error);
  // Writes to a stream the caller opened and keeps, as to standard output: never closed here.
  void Adopt(std::FILE* stream);
  bool is_open() const { return file_ != nullptr; }

  // Appends `text`; false (and every later write false) when the write failed.
  bool Write(std::string_view text);
  // Flushes and puts the file in place; false with `error` when that failed.
  bool Commit(std::string& error);

 private:
  void Discard();

  std::FILE* file_ = nullptr;
  bool standard_ = false;
  bool failed_ = false;
  std::string path_;
  std::string temporary_;
};

}  // namespace veltra::tool
