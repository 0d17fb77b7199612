// Test helpers for the reference data tests: enciphered files written straight with the cipher,
// and rows read back with the reader.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/blowfish_cipher.h"
#include "refdata/encrypted_csv_reader.h"
#include "refdata/reference_data_key.h"

namespace veltra::testing {

using Rows = std::vector<std::vector<std::string>>;

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Enciphers `plain` (the last block padded with zero bytes) into `path`.
inline void WriteEnciphered(const std::string& path, std::string plain,
                            std::string_view key = kDefaultReferenceDataKey) {
  BlowfishCipher cipher;
  cipher.SetKey(key);
  plain.resize((plain.size() + 7) / 8 * 8, '\0');
  cipher.EncryptBlocks(reinterpret_cast<unsigned char*>(plain.data()), plain.size());
  WriteBytes(path, plain);
}

// Every row up to the first that yields 0 fields (at most `limit` rows).
inline Rows ReadAllRows(EncryptedCsvReader& reader, std::size_t limit = 100000) {
  Rows rows;
  while (rows.size() < limit && reader.ReadRow() > 0) {
    rows.emplace_back(reader.fields().begin(), reader.fields().end());
  }
  return rows;
}

}  // namespace veltra::testing
