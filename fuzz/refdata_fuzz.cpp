// Fuzzes the enciphered reader and all seven loaders: one reference file of a complete folder (the
// demo reference data) is replaced by the input, with or without a valid cipher layer, and the
// whole folder is loaded. The first input byte chooses the file (low bits) and whether the rest is
// enciphered with the default key first (high bit). Loading may fail or raise a load error; it
// must never crash or read outside its buffers.
//
// The enciphered demo folder comes from VELTRA_FUZZ_DATA (with its trailing separator).
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "refdata/blowfish_cipher.h"
#include "refdata/reference_data.h"
#include "refdata/reference_data_key.h"

namespace {

constexpr std::array<std::string_view, 7> kFiles = {
    veltra::kValidationListsFile, veltra::kListsFile, veltra::kRuleDefsFile, veltra::kTriggersFile,
    veltra::kCombinationFile,     veltra::kCodeFile,  veltra::kTrimpointFile};

std::string folder;
std::array<std::string, kFiles.size()> originals;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* source = std::getenv("VELTRA_FUZZ_DATA");
  if (source == nullptr) {
    std::fprintf(stderr, "refdata_fuzz: set VELTRA_FUZZ_DATA to an enciphered reference folder\n");
    std::abort();
  }
  char pattern[] = "/tmp/veltra-refdata-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  folder = std::string(pattern) + "/";
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    originals[i] = ReadFile(std::string(source) + std::string(kFiles[i]));
    WriteFile(folder + std::string(kFiles[i]), originals[i]);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t which = (data[0] & 0x7f) % kFiles.size();
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 0x80) {
    bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
    veltra::BlowfishCipher cipher;
    cipher.SetKey(veltra::kDefaultReferenceDataKey);
    cipher.EncryptBlocks(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  }
  const std::string path = folder + std::string(kFiles[which]);
  WriteFile(path, bytes);
  veltra::ReferenceData referenceData;
  try {
    referenceData.Load(folder, veltra::kDefaultReferenceDataKey);
  } catch (const veltra::ReferenceDataError&) {
    // A dangling list or rule set name: an expected outcome.
  }
  WriteFile(path, originals[which]);
  return 0;
}
