// refdata: enciphers a folder of the seven plain reference tables (X.csv) into the files the
// plug-in reads (X.csv.enc), with SHA256SUMS beside them, and deciphers them back, with the key
// of the command (see KeySetting). Nothing is written until every input has been found and every
// output is known to be writable without clobbering; the outputs are written as temporaries,
// synced to the disk, and put in place together only when all of them are written, so a
// failure, an interruption or a full disk leaves the target folder as it was. Input that is not
// what the direction expects (enciphered text given to encrypt, a key that does not decipher
// given to decrypt) is refused with exit code 2 and nothing written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "batch/file_checks.h"
#include "batch/output_file.h"
#include "cli/commands.h"
#include "refdata/blowfish_cipher.h"
#include "refdata/encrypted_csv_reader.h"
#include "refdata/folder_checksums.h"
#include "refdata/reference_data_key.h"
#include "refdata/reference_files.h"
#include "refdata/sha256.h"

namespace veltra::tool {
namespace {
namespace fs = std::filesystem;

struct RefdataOptions {
  std::string source;
  std::string target;
  bool force = false;
};

enum class Direction { kEncipher, kDecipher };

// The seven table names without their ".csv.enc" ending, in loading order.
std::vector<std::string> TableNames() {
  std::vector<std::string> names;
  for (std::string_view file : kReferenceFiles) {
    names.emplace_back(file.substr(0, file.size() - kEncipheredSuffix.size()));
  }
  return names;
}

bool ReadFile(const fs::path& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  return true;
}

// Enciphers in place, first padding the last block with zero bytes.
void Encipher(const BlowfishCipher& cipher, std::string& bytes) {
  bytes.resize((bytes.size() + BlowfishCipher::kBlockSize - 1) / BlowfishCipher::kBlockSize *
                   BlowfishCipher::kBlockSize,
               '\0');
  cipher.EncryptBlocks(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
}

// Deciphers in place. A partial last block is zero-filled for deciphering and cut back to the
// bytes the file held. Then the zero bytes at the end of the last block (the padding that
// enciphering adds) are removed.
void Decipher(const BlowfishCipher& cipher, std::string& bytes) {
  const std::size_t length = bytes.size();
  bytes.resize((length + BlowfishCipher::kBlockSize - 1) / BlowfishCipher::kBlockSize *
                   BlowfishCipher::kBlockSize,
               '\0');
  cipher.DecryptBlocks(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  bytes.resize(length);
  const std::size_t lastBlock =
      length == 0 ? 0 : (length - 1) / BlowfishCipher::kBlockSize * BlowfishCipher::kBlockSize;
  while (bytes.size() > lastBlock && bytes.back() == '\0') bytes.pop_back();
}

// Whether the first chunk of `bytes` reads as CSV text, as the plug-in judges it.
bool LooksLikeText(const std::string& bytes) {
  const std::size_t size = std::min<std::size_t>(bytes.size(), EncryptedCsvReader::kChunkSize);
  return LooksLikeCsvText(reinterpret_cast<const unsigned char*>(bytes.data()), size,
                          size == bytes.size());
}

// Checks the folders and files; says what is wrong on standard error and returns the exit code
// (0 when all is well).
int CheckPaths(const std::string& command, const RefdataOptions& options,
               const std::vector<fs::path>& inputs, const std::vector<fs::path>& outputs) {
  std::error_code status;
  const std::string said = "veltra refdata " + command + ": ";
  if (!fs::is_directory(options.source, status)) {
    std::cerr << said << "the source folder " << options.source
              << (fs::exists(options.source, status) ? " is not a folder\n" : " does not exist\n");
    return 1;
  }
  bool good = true;
  for (const fs::path& input : inputs) {
    if (!fs::exists(input, status) || fs::is_directory(input, status)) {
      std::cerr << said << input.string()
                << " is missing (the folder must hold all seven tables)\n";
      good = false;
    }
  }
  if (fs::exists(options.target, status) && !fs::is_directory(options.target, status)) {
    std::cerr << said << "the target " << options.target << " exists and is not a folder\n";
    return 1;
  }
  for (const fs::path& output : outputs) {
    if (fs::exists(output, status) && !options.force) {
      std::cerr << said << output.string() << " already exists; use --force to overwrite it\n";
      good = false;
    }
  }
  if (!good) return 1;
  std::vector<NamedFile> read;
  for (const fs::path& input : inputs) read.push_back({input.string(), "the input"});
  std::vector<NamedFile> written;
  for (const fs::path& output : outputs) written.push_back({output.string(), "the output"});
  std::string error;
  if (!CheckDistinctFiles(read, written, error)) {
    std::cerr << said << error << "\n";
    return 2;
  }
  return 0;
}

// Reads one table and turns it around, refusing (exit 2) input that is not what `direction`
// expects. 0 when `bytes` holds the output.
int Convert(Direction direction, const BlowfishCipher& cipher, const fs::path& input,
            std::string& bytes) {
  const std::string said =
      direction == Direction::kEncipher ? "veltra refdata encrypt: " : "veltra refdata decrypt: ";
  std::string error;
  if (!ReadFile(input, bytes, error)) {
    std::cerr << said << error << "\n";
    return 1;
  }
  if (direction == Direction::kEncipher) {
    if (!LooksLikeText(bytes)) {
      std::cerr << said << input.string()
                << " is not plain CSV text (it looks enciphered already): nothing is written\n";
      return 2;
    }
    Encipher(cipher, bytes);
    return 0;
  }
  if (bytes.size() % BlowfishCipher::kBlockSize != 0) {
    std::cerr << said << "note: " << input.string()
              << " is not a whole number of 8-byte blocks; its last block is incomplete\n";
  }
  Decipher(cipher, bytes);
  if (!LooksLikeText(bytes)) {
    std::cerr << said << input.string()
              << " does not decipher to CSV text with this key: the key is probably wrong, or "
                 "the file is not enciphered; nothing is written\n";
    return 2;
  }
  return 0;
}

int RunRefdata(Direction direction, const RefdataOptions& options, CommandContext& context) {
  const std::string command = direction == Direction::kEncipher ? "encrypt" : "decrypt";
  const std::string said = "veltra refdata " + command + ": ";
  const std::string plainEnding = ".csv";
  const std::string cipherEnding = std::string(kEncipheredSuffix);
  const std::string& inputEnding = direction == Direction::kEncipher ? plainEnding : cipherEnding;
  const std::string& outputEnding = direction == Direction::kEncipher ? cipherEnding : plainEnding;
  std::vector<fs::path> inputs;
  std::vector<fs::path> outputs;
  for (const std::string& table : TableNames()) {
    inputs.push_back(fs::path(options.source) / (table + inputEnding));
    outputs.push_back(fs::path(options.target) / (table + outputEnding));
  }
  const fs::path checksums = fs::path(options.target) / std::string(kChecksumsFile);
  if (direction == Direction::kEncipher) outputs.push_back(checksums);
  if (const int refused = CheckPaths(command, options, inputs, outputs); refused != 0) {
    return refused;
  }

  const SecretBytes* key = context.Key();
  if (key == nullptr) return context.exitCode;
  BlowfishCipher cipher;
  if (!cipher.SetKey(key->view())) {
    std::cerr << said << "the reference data key is empty (unset " << kReferenceDataKeyVariable
              << " to use the default)\n";
    return 1;
  }
  std::error_code status;
  // A folder made for the outputs goes again when nothing is written into it.
  struct MadeFolder {
    fs::path path;
    ~MadeFolder() {
      std::error_code ignored;
      if (!path.empty() && fs::is_empty(path, ignored)) fs::remove(path, ignored);
    }
  } made;
  if (!fs::exists(options.target, status)) made.path = options.target;
  fs::create_directories(options.target, status);
  if (status) {
    std::cerr << said << "cannot create the folder " << options.target << ": " << status.message()
              << "\n";
    return 1;
  }
  std::vector<std::unique_ptr<OutputFile>> files;
  std::string sums;
  std::string error;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::string bytes;
    if (const int failed = Convert(direction, cipher, inputs[i], bytes); failed != 0) {
      return failed;
    }
    files.push_back(std::make_unique<OutputFile>());
    if (!files.back()->Open(outputs[i].string(), error, true) || !files.back()->Write(bytes)) {
      std::cerr << said << (error.empty() ? files.back()->FailureText() : error)
                << "; nothing is written\n";
      return 1;
    }
    Sha256 hash;
    hash.Update(bytes);
    sums += ChecksumLine(hash.HexDigest(), outputs[i].filename().string());
  }
  if (direction == Direction::kEncipher) {
    files.push_back(std::make_unique<OutputFile>());
    if (!files.back()->Open(checksums.string(), error, true) || !files.back()->Write(sums)) {
      std::cerr << said << (error.empty() ? files.back()->FailureText() : error)
                << "; nothing is written\n";
      return 1;
    }
  }
  std::vector<OutputFile*> together;
  for (const auto& file : files) together.push_back(file.get());
  if (!CommitTogether(together, error)) {
    std::cerr << said << error << "; nothing is written\n";
    return 1;
  }
  std::printf("%s %zu files from %s into %s%s\n",
              direction == Direction::kEncipher ? "enciphered" : "deciphered", inputs.size(),
              options.source.c_str(), options.target.c_str(),
              direction == Direction::kEncipher ? ", with SHA256SUMS" : "");
  return 0;
}

void AddDirection(CLI::App& refdata, CommandContext& context, Direction direction) {
  const bool encipher = direction == Direction::kEncipher;
  CLI::App* command = refdata.add_subcommand(
      encipher ? "encrypt" : "decrypt",
      encipher ? "Encipher the seven tables SRC/X.csv into DST/X.csv.enc and write DST/SHA256SUMS "
                 "(as sha256sum -c reads it); the last block of each file is padded with zero "
                 "bytes"
               : "Decipher the seven tables SRC/X.csv.enc into DST/X.csv; the zero bytes that "
                 "pad the last block are removed");
  auto options = std::make_shared<RefdataOptions>();
  command->add_option("SRC", options->source, "Folder holding the seven tables")->required();
  command->add_option("DST", options->target, "Folder to write into (created if absent)")
      ->required();
  command->add_flag("--force", options->force, "Overwrite files that already exist");
  command->footer(
      "The key is the command's: --key-file, else the file " +
      std::string(kReferenceDataKeyFileVariable) + " names, else " +
      std::string(kReferenceDataKeyVariable) +
      ", else the shipped default.\n"
      "The files are written as hidden temporaries and put in place together once all are "
      "written: a failure or an interruption leaves DST as it was.\n"
      "Exit codes: 0 written, 1 failed, 2 usage error or refused (" +
      std::string(encipher ? "a table that is enciphered already"
                           : "a file that does not decipher to text with the key") +
      "; an output that is an input).\n");
  command->callback([&context, options, direction] {
    context.exitCode = RunRefdata(direction, *options, context);
  });
}

}  // namespace

void AddRefdataCommand(CLI::App& app, CommandContext& context) {
  CLI::App* refdata = app.add_subcommand("refdata", "Encipher or decipher reference files");
  refdata->require_subcommand(1);
  AddDirection(*refdata, context, Direction::kEncipher);
  AddDirection(*refdata, context, Direction::kDecipher);
}

}  // namespace veltra::tool
