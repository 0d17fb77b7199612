// Fuzzes the seven loaders on deciphered text: one table is the input, the tables it refers to
// and those that refer to it are the demo reference data's (deciphered once at start; of the
// lists, one row of each), the rest are empty, and the seven are loaded from their texts by the
// loaders and reading rules of a Prepare, with the notes on where reading stopped. The first input
// byte chooses the table; the rest is its text. Loading may fail or raise a load error; it must
// never crash or read outside its buffers. (The cipher and the chunked reading of enciphered files
// have a target of their own, reader_fuzz.)
//
// The enciphered demo folder comes from VELTRA_FUZZ_DATA (with its trailing separator).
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

std::array<std::string, veltra::kReferenceFiles.size()> plainTables;
std::string listNames;  // the first row of each list of the demo Lists table

std::string Deciphered(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  veltra::BlowfishCipher cipher;
  cipher.SetKey(veltra::kDefaultReferenceDataKey);
  cipher.DecryptBlocks(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* source = std::getenv("VELTRA_FUZZ_DATA");
  if (source == nullptr) {
    std::fprintf(stderr, "refdata_fuzz: set VELTRA_FUZZ_DATA to an enciphered reference folder\n");
    std::abort();
  }
  for (std::size_t i = 0; i < plainTables.size(); ++i) {
    plainTables[i] = Deciphered(std::string(source) + std::string(veltra::kReferenceFiles[i]));
  }
  // As the tables others refer to, the lists need only their names: one row of each.
  std::string names;
  std::string lists;
  std::size_t start = 0;
  for (std::size_t end; (end = plainTables[1].find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string row = plainTables[1].substr(start, end - start + 1);
    const std::string name = "\n" + row.substr(0, row.find(',')) + "\n";
    if (names.find(name) != std::string::npos) continue;
    names += name;
    lists += row;
  }
  listNames = std::move(lists);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // In loading order: ValidationLists, Lists, RuleDefs, TriggerAndRulesToHrg, Combination,
  // Code, Trimpoint. Rule definitions name lists; triggers and combinations name rule sets.
  static constexpr bool kRelated[7][7] = {
      {1, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 0, 0}, {0, 1, 1, 1, 0, 0, 0},
      {0, 1, 1, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1}};
  const std::size_t which = data[0] % veltra::kReferenceFiles.size();
  std::array<std::string_view, veltra::kReferenceFiles.size()> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (kRelated[which][i]) texts[i] = i == 1 ? std::string_view(listNames) : plainTables[i];
  }
  texts[which] = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
  veltra::ReferenceData referenceData;
  veltra::LoadNotes notes;
  try {
    referenceData.LoadTexts(texts, nullptr, &notes);
  } catch (const veltra::ReferenceDataError&) {
    // A dangling list or rule set name: an expected outcome.
  }
  return 0;
}
