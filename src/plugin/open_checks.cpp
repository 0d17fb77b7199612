#include "plugin/open_checks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "refdata/encrypted_csv_reader.h"
#include "refdata/folder_checksums.h"
#include "refdata/reference_data.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFiles[] = {kValidationListsFile, kListsFile,       kRuleDefsFile,
                                       kTriggersFile,        kCombinationFile, kCodeFile,
                                       kTrimpointFile};

bool IsSeparator(char c) {
#if defined(_WIN32)
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

OpenProblem Problem(veltra_status status, std::string message) {
  return {status, std::move(message)};
}

enum class Deciphered { kText, kNotText, kEmpty };

// Control characters other than tab, line feed and carriage return appear in no reference table
// (NUL bytes do: they pad the last block); in bytes deciphered with the wrong key about one in
// nine is one. 256 bytes decide.
Deciphered LooksDeciphered(const std::string& path, std::string_view key) {
  constexpr std::size_t kEnough = 256;
  EncryptedCsvReader reader;
  if (!reader.Open(path, key, kPlainDialect)) return Deciphered::kEmpty;
  std::size_t seen = 0;
  while (seen < kEnough && reader.ReadRow() > 0) {
    for (const std::string& field : reader.fields()) {
      for (unsigned char c : field) {
        if (c < 0x20 && c != 0 && c != '\t' && c != '\n' && c != '\r') {
          return Deciphered::kNotText;
        }
      }
      seen += field.size();
    }
  }
  return seen == 0 ? Deciphered::kEmpty : Deciphered::kText;
}

}  // namespace

std::string FolderWithSeparator(std::string_view folder) {
  std::string text(folder);
  if (!text.empty() && !IsSeparator(text.back())) {
#if defined(_WIN32)
    text += '\\';
#else
    text += '/';
#endif
  }
  return text;
}

OpenProblem CheckFolder(const std::string& folder) {
  // Without its separator, so that a file given as the folder is said to be one.
  std::string bare = folder;
  while (bare.size() > 1 && IsSeparator(bare.back())) bare.pop_back();
  std::error_code error;
  const fs::file_status status = fs::status(bare, error);
  const std::string shown = FolderAsShown(folder);
  if (status.type() == fs::file_type::not_found) {
    return Problem(VELTRA_ERROR_FOLDER, "the reference folder " + shown + " does not exist");
  }
  if (error) {
    return Problem(VELTRA_ERROR_FOLDER,
                   "the reference folder " + shown + " cannot be read: " + error.message());
  }
  if (status.type() != fs::file_type::directory) {
    return Problem(VELTRA_ERROR_FOLDER, shown + " is not a folder");
  }
  return {};
}

OpenProblem CheckFiles(const std::string& folder) {
  for (std::string_view name : kFiles) {
    const std::string path = folder + std::string(name);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    const std::string where = std::string(name) + " in " + folder;
    if (status.type() == fs::file_type::not_found) {
      return Problem(VELTRA_ERROR_FILE, where + " does not exist");
    }
    if (error) return Problem(VELTRA_ERROR_FILE, where + " cannot be read: " + error.message());
    if (status.type() == fs::file_type::directory) {
      return Problem(VELTRA_ERROR_FILE, where + " is a folder, not a reference file");
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      return Problem(VELTRA_ERROR_FILE, where + " cannot be read: " + std::strerror(errno));
    }
    std::fclose(file);
  }
  return {};
}

OpenProblem CheckDeciphersToText(const std::string& folder, std::string_view key) {
  std::string_view firstNotText;
  bool anyText = false;
  for (std::string_view name : kFiles) {
    switch (LooksDeciphered(folder + std::string(name), key)) {
      case Deciphered::kText:
        anyText = true;
        break;
      case Deciphered::kNotText:
        if (firstNotText.empty()) firstNotText = name;
        break;
      case Deciphered::kEmpty:
        break;
    }
  }
  if (firstNotText.empty()) return {};
  if (!anyText) {
    return Problem(VELTRA_ERROR_KEY, "no reference file in " + folder +
                                         " deciphers to text with this key: the key is wrong, "
                                         "or the files are not reference files");
  }
  return Problem(VELTRA_ERROR_NOT_REFERENCE,
                 std::string(firstNotText) + " in " + folder +
                     " does not decipher to text: it is not a reference file enciphered with "
                     "this key");
}

OpenProblem CheckChecksums(const std::string& folder,
                           const std::array<std::string, kReferenceFiles.size()>& digests) {
  std::vector<ChecksumEntry> listed;
  bool present = false;
  std::string error;
  if (!ReadChecksums(folder, listed, present, error)) {
    return Problem(VELTRA_ERROR_CHECKSUM, present ? error : error + ", and the options require it");
  }
  const std::vector<std::string> problems =
      ChecksumProblems(listed, [&](const std::string& name, std::string& hex, std::string& why) {
        for (std::size_t i = 0; i < kReferenceFiles.size(); ++i) {
          if (kReferenceFiles[i] != name) continue;
          hex = digests[i];
          return true;
        }
        return HashFile(folder + name, hex, why);
      });
  if (problems.empty()) return {};
  std::string text = "in " + folder + ": ";
  for (std::size_t i = 0; i < problems.size(); ++i) text += (i ? "; " : "") + problems[i];
  return Problem(VELTRA_ERROR_CHECKSUM, text);
}

}  // namespace veltra
