#include "batch/output_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veltra::tool {

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (file_ == nullptr || standard_) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temporary_.c_str());
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path.empty() || path == "-") {
    file_ = stdout;
    standard_ = true;
    return true;
  }
  temporary_ = path + ".partial-XXXXXX";
  const int descriptor = mkstemp(temporary_.data());
  if (descriptor < 0 || (file_ = fdopen(descriptor, "wb")) == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    if (descriptor >= 0) {
      close(descriptor);
      std::remove(temporary_.c_str());
    }
    return false;
  }
  // mkstemp creates the file for its owner only; the output gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  return true;
}

bool OutputFile::Write(std::string_view text) {
  if (failed_ || file_ == nullptr) return false;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    failed_ = true;
  }
  return !failed_;
}

bool OutputFile::Commit(std::string& error) {
  if (file_ == nullptr) return false;
  const bool flushed = !failed_ && std::fflush(file_) == 0;
  if (!flushed) {
    error = "writing " + (standard_ ? std::string("the standard output") : path_) +
            " failed: " + std::strerror(errno);
    Discard();
    return false;
  }
  if (standard_) return true;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = "writing " + path_ + " failed: " + std::strerror(errno);
    std::remove(temporary_.c_str());
    return false;
  }
  return true;
}

void OutputFile::Adopt(std::FILE* stream) {
  file_ = stream;
  standard_ = true;
}

}  // namespace veltra::tool
