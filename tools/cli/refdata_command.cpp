// refdata: enciphers a folder of the seven plain reference tables (X.csv) into the files the
// plug-in reads (X.csv.enc), and deciphers them back, with the key setting of the plug-in (the
// environment variable VELTRA_REFERENCE_DATA_KEY, else the shipped default). Nothing is written
// until every input has been found and every output is known to be writable without clobbering.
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

#include "cli/commands.h"
#include "refdata/blowfish_cipher.h"
#include "refdata/reference_data_key.h"
#include "refdata/reference_files.h"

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

bool WriteFile(const fs::path& path, const std::string& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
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

// Checks the folders and files; says what is wrong on standard error and returns false.
bool CheckPaths(const std::string& command, const RefdataOptions& options,
                const std::vector<fs::path>& inputs, const std::vector<fs::path>& outputs) {
  std::error_code status;
  if (!fs::is_directory(options.source, status)) {
    std::cerr << "veltra refdata " << command << ": the source folder " << options.source
              << (fs::exists(options.source, status) ? " is not a folder\n" : " does not exist\n");
    return false;
  }
  bool good = true;
  for (const fs::path& input : inputs) {
    if (!fs::is_regular_file(input, status)) {
      std::cerr << "veltra refdata " << command << ": " << input.string()
                << " is missing (the folder must hold all seven tables)\n";
      good = false;
    }
  }
  if (fs::exists(options.target, status) && !fs::is_directory(options.target, status)) {
    std::cerr << "veltra refdata " << command << ": the target " << options.target
              << " exists and is not a folder\n";
    return false;
  }
  for (const fs::path& output : outputs) {
    if (fs::exists(output, status) && !options.force) {
      std::cerr << "veltra refdata " << command << ": " << output.string()
                << " already exists; use --force to overwrite it\n";
      good = false;
    }
  }
  return good;
}

int RunRefdata(Direction direction, const RefdataOptions& options) {
  const std::string command = direction == Direction::kEncipher ? "encrypt" : "decrypt";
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
  if (!CheckPaths(command, options, inputs, outputs)) return 1;

  BlowfishCipher cipher;
  if (!cipher.SetKey(ReferenceDataKeyFromEnvironment())) {
    std::cerr << "veltra refdata " << command << ": the reference data key is empty (unset "
              << kReferenceDataKeyVariable << " to use the default)\n";
    return 1;
  }
  std::error_code status;
  fs::create_directories(options.target, status);
  if (status) {
    std::cerr << "veltra refdata " << command << ": cannot create the folder " << options.target
              << ": " << status.message() << "\n";
    return 1;
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::string bytes;
    std::string error;
    if (!ReadFile(inputs[i], bytes, error)) {
      std::cerr << "veltra refdata " << command << ": " << error << "\n";
      return 1;
    }
    if (direction == Direction::kEncipher) {
      Encipher(cipher, bytes);
    } else {
      if (bytes.size() % BlowfishCipher::kBlockSize != 0) {
        std::cerr << "veltra refdata decrypt: note: " << inputs[i].string()
                  << " is not a whole number of 8-byte blocks; its last block is incomplete\n";
      }
      Decipher(cipher, bytes);
    }
    if (!WriteFile(outputs[i], bytes, error)) {
      std::cerr << "veltra refdata " << command << ": " << error << "\n";
      return 1;
    }
  }
  std::printf("%s %zu files from %s into %s\n",
              direction == Direction::kEncipher ? "enciphered" : "deciphered", inputs.size(),
              options.source.c_str(), options.target.c_str());
  return 0;
}

void AddDirection(CLI::App& refdata, CommandContext& context, Direction direction) {
  const bool encipher = direction == Direction::kEncipher;
  CLI::App* command = refdata.add_subcommand(
      encipher ? "encrypt" : "decrypt",
      encipher ? "Encipher the seven tables SRC/X.csv into DST/X.csv.enc; the last block of each "
                 "file is padded with zero bytes"
               : "Decipher the seven tables SRC/X.csv.enc into DST/X.csv; the zero bytes that "
                 "pad the last block are removed");
  auto options = std::make_shared<RefdataOptions>();
  command->add_option("SRC", options->source, "Folder holding the seven tables")->required();
  command->add_option("DST", options->target, "Folder to write into (created if absent)")
      ->required();
  command->add_flag("--force", options->force, "Overwrite files that already exist");
  command->footer("The key is the one the plug-in uses: the environment variable " +
                  std::string(kReferenceDataKeyVariable) +
                  " when set, else the shipped default.\n");
  command->callback(
      [&context, options, direction] { context.exitCode = RunRefdata(direction, *options); });
}

}  // namespace

void AddRefdataCommand(CLI::App& app, CommandContext& context) {
  CLI::App* refdata = app.add_subcommand("refdata", "Encipher or decipher reference files");
  refdata->require_subcommand(1);
  AddDirection(*refdata, context, Direction::kEncipher);
  AddDirection(*refdata, context, Direction::kDecipher);
}

}  // namespace veltra::tool
