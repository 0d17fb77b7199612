// Reads one enciphered reference file front to back as rows of byte-string fields. The file is
// read in 4096-byte chunks that are deciphered in place (Blowfish, little-endian halves, one block
// at a time; a partial last block is zero-filled first and only the bytes read are used), so no
// more than one chunk of plaintext exists at a time. The dialect gives the separator, the quote
// (which toggles quoting and is never stored; a doubled quote is not an escape) and whether the
// first line of the first chunk is skipped. A line feed ends a row unless quoted; a carriage
// return is ordinary data. Arbitrary bytes (a wrong key, a file that is not enciphered) give
// arbitrary rows but never a read outside the chunk.
//
// One reader per file: Open once, then ReadRow until it returns 0 or the caller stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/blowfish_cipher.h"

namespace veltra {

struct CsvDialect {
  char skipFirstLine = 0;  // 0 = no, any other value = yes
  char separator = ',';
  char quote = '"';
};

inline constexpr CsvDialect kPlainDialect{0, ',', '"'};
inline constexpr CsvDialect kHeaderDialect{1, ',', '"'};

class EncryptedCsvReader {
 public:
  static constexpr int32_t kChunkSize = 4096;

  // Keys the cipher and opens `path` for binary reading. False when the key is empty or the file
  // cannot be opened (a folder counts as a file that cannot be opened); nothing is read then.
  bool Open(const std::string& path, std::string_view key, CsvDialect dialect);

  // Reads the next row and returns its number of fields; 0 when no further row exists. A row that
  // the data ends in without a line feed is still returned, unless its last field is empty.
  int32_t ReadRow();

  // The fields of the row last read (valid until the next ReadRow).
  std::span<const std::string> fields() const { return {fields_.data(), used_}; }
  const std::string& field(std::size_t index) const { return fields_[index]; }
  int32_t fieldCount() const { return static_cast<int32_t>(used_); }
  // False when the first chunk deciphered to bytes that no CSV text holds (more than one in
  // sixteen a control byte other than tab, CR or LF): the key is wrong or the file not enciphered.
  bool deciphersToText() const { return deciphersToText_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  bool Refill();
  void SkipFirstLine();
  void StartField();
  std::string& LastField() { return fields_[used_ - 1]; }

  BlowfishCipher cipher_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  bool failed_ = false;  // the stream hit its end or a read error: no further refill
  unsigned char chunk_[kChunkSize] = {};
  int32_t position_ = 0;
  int32_t count_ = 0;
  CsvDialect dialect_;
  std::vector<std::string> fields_;  // reused between rows; the first used_ are the current row
  std::size_t used_ = 0;
  bool firstChunk_ = true;
  bool deciphersToText_ = true;
};

}  // namespace veltra
