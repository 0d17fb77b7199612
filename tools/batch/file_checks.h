// Checks the commands make on the files they are given before they open anything for writing:
// that no output is one of the inputs or another output (compared as files, by device and inode
// after following links, so "./name", a symbolic link or a hard link is caught too), and that an
// input is a file rather than a folder. And a stamp of an input as it was opened, to tell at the
// end whether it changed while it was read. Functions of their arguments; no state.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace veltra::tool {

// A path as a command names it, "-" (or empty) for standard input or output.
struct NamedFile {
  std::string path;
  std::string role;  // "the input", "the output (-o)", "the errors file (--errors)"
};

// Refuses (false, with `error` naming both) when two of the files are one: an output that is an
// input, or two outputs that are one file. Outputs that do not exist yet are compared by the
// absolute path they would get. Standard input and output count as the files they are
// redirected to; two outputs on standard output are refused too.
bool CheckDistinctFiles(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs,
                        std::string& error);

// Size and modification time of an open file, to see whether it changes while it is read.
struct FileStamp {
  bool regular = false;  // only a regular file is compared
  uint64_t size = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
};

FileStamp StampOf(std::FILE* file);
// False when `now` shows that the file has changed since `then` was taken.
bool Unchanged(const FileStamp& then, const FileStamp& now);

}  // namespace veltra::tool
