// The checks veltra_open makes around loading a reference folder, so that a failure says what is
// wrong in words a host can act on: the folder is missing or not a folder, a file is missing or
// unreadable (with the system's reason), or a file does not decipher to text (not a reference
// file, or the wrong key). Each returns VELTRA_OK and an empty message when it finds nothing.
// Messages name the folder once and never contain the key. No check changes any file.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "refdata/reference_files.h"
#include "veltra/veltra.h"

namespace veltra {

struct OpenProblem {
  veltra_status status = VELTRA_OK;
  std::string message;

  explicit operator bool() const { return status != VELTRA_OK; }
};

// `folder` with a path separator at its end (added when missing).
std::string FolderWithSeparator(std::string_view folder);

// The folder exists and is a folder; `folder` ends with its separator.
OpenProblem CheckFolder(const std::string& folder);

// Each of the seven reference files exists, is a file, and can be opened for reading.
OpenProblem CheckFiles(const std::string& folder);

// Deciphers the start of each file with `key` and looks for bytes that no text holds. Meant for
// a set that failed to open: it tells a wrong key (no file reads as text) from a file that is not
// a reference file (some do, some do not). Empty files are not judged.
OpenProblem CheckDeciphersToText(const std::string& folder, std::string_view key);

// The folder's SHA256SUMS lists each of the seven files with the digest it had as loaded
// (`digests`, in kReferenceFiles order), and each other file it lists as it is now.
OpenProblem CheckChecksums(const std::string& folder,
                           const std::array<std::string, kReferenceFiles.size()>& digests);

}  // namespace veltra
