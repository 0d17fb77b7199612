#include "refdata/folder_checksums.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "refdata/reference_files.h"
#include "refdata/sha256.h"

namespace veltra {
namespace {

bool IsLowerHex(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string ChecksumLine(std::string_view hex, std::string_view name) {
  std::string line(hex);
  line += "  ";
  line += name;
  line += '\n';
  return line;
}

bool ParseChecksums(std::string_view text, std::vector<ChecksumEntry>& entries,
                    std::string& error) {
  entries.clear();
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::string where = std::string(kChecksumsFile) + " line " + std::to_string(number);
    if (line.size() < 67 || !IsLowerHex(line.substr(0, 64)) || line[64] != ' ' ||
        (line[65] != ' ' && line[65] != '*')) {
      error = where +
              " is not in the form sha256sum writes (64 hexadecimal digits, two blanks, "
              "the file's name)";
      return false;
    }
    const std::string name(line.substr(66));
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
      error = where + " names " + name + ", which is not a file of the folder itself";
      return false;
    }
    for (const ChecksumEntry& entry : entries) {
      if (entry.name == name) {
        error = where + " names " + name + " a second time";
        return false;
      }
    }
    std::string hex(line.substr(0, 64));
    std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) {
      return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    entries.push_back({name, hex});
  }
  return true;
}

bool HashFile(const std::string& path, std::string& hex, std::string& error) {
  std::error_code status;
  if (std::filesystem::is_directory(path, status)) {
    error = "it is a folder, not a file";
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  Sha256 hash;
  std::vector<char> block(1 << 16);
  for (std::size_t read; (read = std::fread(block.data(), 1, block.size(), file.get())) > 0;) {
    hash.Update(block.data(), read);
  }
  if (std::ferror(file.get())) {
    error = std::strerror(errno);
    return false;
  }
  hex = hash.HexDigest();
  return true;
}

bool ReadChecksums(const std::string& folder, std::vector<ChecksumEntry>& entries, bool& present,
                   std::string& error) {
  const std::string path = folder + std::string(kChecksumsFile);
  std::error_code status;
  present = std::filesystem::exists(std::filesystem::symlink_status(path, status));
  if (!present) {
    error = std::string(kChecksumsFile) + " is missing from " + folder;
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error =
        std::string(kChecksumsFile) + " in " + folder + " cannot be read: " + std::strerror(errno);
    return false;
  }
  std::string text;
  char block[4096];
  for (std::size_t read; (read = std::fread(block, 1, sizeof(block), file.get())) > 0;) {
    text.append(block, read);
    if (text.size() > (1 << 20)) {
      error = std::string(kChecksumsFile) + " in " + folder + " is larger than 1 MiB";
      return false;
    }
  }
  return ParseChecksums(text, entries, error);
}

std::vector<std::string> ChecksumProblems(const std::vector<ChecksumEntry>& listed,
                                          const DigestOf& digestOf) {
  std::vector<std::string> problems;
  for (std::string_view file : kReferenceFiles) {
    const bool found = std::any_of(listed.begin(), listed.end(),
                                   [&](const ChecksumEntry& entry) { return entry.name == file; });
    if (!found) {
      problems.push_back(std::string(file) + " is not listed in " + std::string(kChecksumsFile));
    }
  }
  std::vector<std::string> differing;
  for (const ChecksumEntry& entry : listed) {
    std::string hex;
    std::string why;
    if (!digestOf(entry.name, hex, why)) {
      problems.push_back(entry.name + " is listed in " + std::string(kChecksumsFile) +
                         " but cannot be read: " + why);
    } else if (hex != entry.hex) {
      differing.push_back(entry.name + " differs from its SHA-256 in " +
                          std::string(kChecksumsFile) +
                          ": it has changed since the folder was "
                          "written");
    }
  }
  problems.insert(problems.end(), differing.begin(), differing.end());
  return problems;
}

}  // namespace veltra
