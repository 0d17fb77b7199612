// Fuzzes the enciphered reader: the input is the bytes of a reference file, deciphered with the
// default key in 4096-byte chunks and read as rows in both dialects, then read to its end by
// Finish. Rows may be anything; no read may leave the chunk, and the fields together never hold
// more bytes than the file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "refdata/encrypted_csv_reader.h"
#include "refdata/reference_data_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (veltra::CsvDialect dialect : {veltra::kPlainDialect, veltra::kHeaderDialect}) {
    veltra::EncryptedCsvReader reader;
    reader.OpenMemory(bytes, veltra::kDefaultReferenceDataKey, dialect);
    std::size_t total = 0;
    while (reader.ReadRow() > 0) {
      for (std::string_view field : reader.fields()) total += field.size();
    }
    const veltra::ReadEnd end = reader.Finish();
    if (total > size || end.bytes != size) std::abort();
  }
  return 0;
}
