#include "batch/file_checks.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace veltra::tool {
namespace {

namespace fs = std::filesystem;

bool Standard(const std::string& path) { return path.empty() || path == "-"; }

// What a path stands for: the file it reaches (device and inode), or, for a file that does not
// exist yet, the absolute path it would have.
struct Identity {
  std::optional<std::pair<dev_t, ino_t>> file;
  std::string path;
  bool standardOutput = false;

  bool SameAs(const Identity& other) const {
    if (standardOutput && other.standardOutput) return true;
    if (file && other.file) return *file == *other.file;
    return !file && !other.file && !path.empty() && path == other.path;
  }
};

Identity IdentityOf(const std::string& path, int standardDescriptor) {
  Identity identity;
  struct stat status {};
  if (Standard(path)) {
    identity.standardOutput = standardDescriptor == STDOUT_FILENO;
    if (fstat(standardDescriptor, &status) == 0 && S_ISREG(status.st_mode)) {
      identity.file.emplace(status.st_dev, status.st_ino);
    }
    return identity;
  }
  if (stat(path.c_str(), &status) == 0) {
    // Devices and pipes are not files that an output could destroy (two outputs to /dev/null are
    // fine); they are told apart by path only.
    if (S_ISREG(status.st_mode)) identity.file.emplace(status.st_dev, status.st_ino);
    return identity;
  }
  std::error_code error;
  identity.path = fs::weakly_canonical(fs::absolute(path, error), error).string();
  return identity;
}

std::string Shown(const NamedFile& file, bool output) {
  if (!Standard(file.path)) return file.role + " " + file.path;
  return file.role + (output ? " (standard output)" : " (standard input)");
}

}  // namespace

bool CheckDistinctFiles(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs,
                        std::string& error) {
  std::vector<Identity> inputIds;
  for (const NamedFile& input : inputs) inputIds.push_back(IdentityOf(input.path, STDIN_FILENO));
  std::vector<Identity> outputIds;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Identity identity = IdentityOf(outputs[i].path, STDOUT_FILENO);
    for (std::size_t j = 0; j < inputs.size(); ++j) {
      if (!identity.SameAs(inputIds[j])) continue;
      error = Shown(outputs[i], true) + " is " + Shown(inputs[j], false) +
              ": writing it would destroy what is read; name another file";
      return false;
    }
    for (std::size_t j = 0; j < outputIds.size(); ++j) {
      if (!identity.SameAs(outputIds[j])) continue;
      error = Shown(outputs[i], true) + " is " + Shown(outputs[j], true) +
              ": the two would be mixed in one file; name another file";
      return false;
    }
    outputIds.push_back(identity);
  }
  return true;
}

FileStamp StampOf(std::FILE* file) {
  FileStamp stamp;
  struct stat status {};
  if (file == nullptr || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    return stamp;
  }
  stamp.regular = true;
  stamp.size = static_cast<uint64_t>(status.st_size);
  stamp.seconds = status.st_mtim.tv_sec;
  stamp.nanoseconds = status.st_mtim.tv_nsec;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  return stamp;
}

bool Unchanged(const FileStamp& then, const FileStamp& now) {
  if (!then.regular) return true;
  return now.regular && then.size == now.size && then.seconds == now.seconds &&
         then.nanoseconds == now.nanoseconds;
}

}  // namespace veltra::tool
