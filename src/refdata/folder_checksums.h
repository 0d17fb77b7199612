// SHA256SUMS: the file beside the reference files that proves a folder is whole. One line per
// file, in the form sha256sum writes and `sha256sum -c` reads: 64 lower-case hexadecimal digits,
// two blanks (or a blank and "*"), the file's name. Names are plain names inside the folder.
// The functions keep no state; the ones that read files name them in their messages.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra {

inline constexpr std::string_view kChecksumsFile = "SHA256SUMS";

struct ChecksumEntry {
  std::string name;
  std::string hex;  // lower case
};

// One line of SHA256SUMS, with its line feed.
std::string ChecksumLine(std::string_view hex, std::string_view name);

// Reads the entries of a SHA256SUMS text. False, with `error` naming the line, for a line that is
// not in the form above, names a file outside the folder or names a file twice.
bool ParseChecksums(std::string_view text, std::vector<ChecksumEntry>& entries, std::string& error);

// The SHA-256 of the file at `path`; false with `error` (the system's reason) when it cannot be
// read.
bool HashFile(const std::string& path, std::string& hex, std::string& error);

// Reads `folder`'s SHA256SUMS (the folder text ends with its separator). False, with `error`,
// when it is missing, unreadable or not in the form above; `present` says whether it exists.
bool ReadChecksums(const std::string& folder, std::vector<ChecksumEntry>& entries, bool& present,
                   std::string& error);

// Gives the digest of a file of the folder by its name, or false with the reason it has none.
using DigestOf = std::function<bool(const std::string& name, std::string& hex, std::string& why)>;

// What SHA256SUMS says is wrong with a folder: each of the seven reference files it does not
// list, each listed file that cannot be read, and each listed file whose digest differs, in that
// order, each one line naming the file. Empty when the folder is whole.
std::vector<std::string> ChecksumProblems(const std::vector<ChecksumEntry>& listed,
                                          const DigestOf& digestOf);

}  // namespace veltra
