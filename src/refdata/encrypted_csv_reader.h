// Reads one enciphered reference file front to back as rows of byte-string fields. The file is
// read in 4096-byte chunks that are deciphered in place (Blowfish, little-endian halves, one block
// at a time; a partial last block is zero-filled first and only the bytes read are used), so no
// more than one chunk of plaintext exists at a time. The dialect gives the separator, the quote
// (which toggles quoting and is never stored; a doubled quote is not an escape) and whether the
// first line of the first chunk is skipped. A line feed ends a row unless quoted; a carriage
// return is ordinary data. Arbitrary bytes (a wrong key, a file that is not enciphered) give
// arbitrary rows but never a read outside the chunk.
//
// The reader also knows where reading stopped: Finish reads the rest of the file and says whether
// text other than the zero padding of the last block followed the row the caller stopped at,
// whether the text ended with a line feed, and whether the file is a whole number of blocks.
// Reading from memory (deciphered text, or enciphered bytes) follows the same rules, for tests
// and fuzzing; so does reading a file that another thread deciphers whole (see DecipheredFile),
// which then holds the file's plaintext until it ends.
//
// One reader per file: Open once, then ReadRow until it returns 0 or the caller stops, then
// Finish when the caller wants to know where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/blowfish_cipher.h"
#include "refdata/deciphered_file.h"
#include "refdata/sha256.h"

namespace veltra {

struct CsvDialect {
  char skipFirstLine = 0;  // 0 = no, any other value = yes
  char separator = ',';
  char quote = '"';
};

inline constexpr CsvDialect kPlainDialect{0, ',', '"'};
inline constexpr CsvDialect kHeaderDialect{1, ',', '"'};

// Whether deciphered bytes read as CSV text: at most one in sixteen is a control byte other than
// tab, CR and LF (zero bytes at the end, the padding of a last block, are not judged). Bytes
// deciphered with the wrong key, or enciphered bytes taken as text, fail this.
bool LooksLikeCsvText(const unsigned char* bytes, std::size_t size, bool endOfData);

// What Finish found after the row that stopped reading.
struct ReadEnd {
  uint64_t stopLine = 0;          // the line on which the row that stopped reading starts
  int32_t stopFields = 0;         // the fields ReadRow returned for it
  bool stopRowHasText = false;    // that row holds bytes other than zero padding, CR and LF
  bool stopRowEndedLine = false;  // that row ended with a line feed
  bool textFollows = false;       // bytes other than zero padding, CR and LF come after that row
  bool endsWithLineFeed = true;   // the last row that holds text ended with a line feed
  uint64_t lastTextLine = 0;      // the line on which that last row starts
  uint64_t bytes = 0;             // the length of the file (or of the bytes in memory)
  bool enciphered = true;         // false for deciphered text read from memory
  uint64_t controlBytes = 0;      // control bytes in the rows read (not NUL, white space)
  uint64_t firstControlLine = 0;
  bool readError = false;  // the system reported an error while reading

  // Text other than padding is left unread: the caller stopped before the end of the text.
  bool stoppedEarly() const { return stopRowHasText || textFollows; }
};

// Opens `path` for binary reading as the reader opens its files: null, with `error` saying why,
// when `keyed` is false (the key is empty), when the path is a folder, or when it cannot be opened.
std::FILE* OpenEncipheredFile(const std::string& path, bool keyed, std::string& error);

class EncryptedCsvReader {
 public:
  static constexpr int32_t kChunkSize = 4096;

  // Keys the cipher and opens `path` for binary reading. False when the key is empty or the file
  // cannot be opened (a folder counts as a file that cannot be opened); nothing is read then, and
  // openError() says why.
  bool Open(const std::string& path, std::string_view key, CsvDialect dialect);
  // Reads `bytes` (kept by the caller until the reader ends) as the file's contents: deciphered
  // with `key`, or taken as deciphered text already when `key` is empty.
  void OpenMemory(std::string_view bytes, std::string_view key, CsvDialect dialect);
  // Reads the file that `file` deciphers on another thread (kept by the caller until the reader
  // ends), as Open would read it: the same refusals (false, openError()), rows, end and digest
  // (the digest when `file` was asked for one).
  bool OpenAhead(DecipheredFile& file, CsvDialect dialect);

  // Before Open: also compute the SHA-256 of the file's bytes as they are read (Finish reads the
  // rest), for every later Open.
  void ComputeDigest() { wantDigest_ = true; }

  // Reads the next row and returns its number of fields; 0 when no further row exists. A row that
  // the data ends in without a line feed is still returned, unless its last field is empty.
  int32_t ReadRow();

  // Reads the rest of the data, handing out no row, and says where reading stopped. Once, after
  // the last ReadRow.
  ReadEnd Finish();
  // After Finish, when ComputeDigest was asked for: the SHA-256 of all bytes of the file.
  std::string HexDigest() {
    if (ahead_ != nullptr) return ahead_->HexDigest();
    return digest_ ? digest_->HexDigest() : std::string();
  }

  // The fields of the row last read (valid until the next ReadRow).
  std::span<const std::string> fields() const { return {fields_.data(), used_}; }
  const std::string& field(std::size_t index) const { return fields_[index]; }
  int32_t fieldCount() const { return static_cast<int32_t>(used_); }
  // The line on which the row last read starts (counted from 1, the skipped first line too).
  uint64_t rowLine() const { return rowLine_; }
  // False when the first chunk deciphered to bytes that no CSV text holds (see LooksLikeCsvText):
  // the key is wrong or the file not enciphered.
  bool deciphersToText() const { return deciphersToText_; }
  // Why Open failed, in the system's words ("No such file or directory", "is a folder").
  const std::string& openError() const { return openError_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void Start(CsvDialect dialect);
  void BeginReading();
  bool Refill();
  std::size_t ReadSource();
  void SkipFirstLine();
  void StartField();
  std::string& LastField() { return fields_[used_ - 1]; }
  void NoteControl(unsigned char byte);

  BlowfishCipher cipher_;
  bool decipher_ = true;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string_view memory_;          // the source when not a file
  DecipheredFile* ahead_ = nullptr;  // the source when deciphered by another thread
  std::size_t memoryRead_ = 0;
  bool failed_ = false;  // the source hit its end or a read error: no further refill
  bool readError_ = false;
  unsigned char chunk_[kChunkSize] = {};
  int32_t position_ = 0;
  int32_t count_ = 0;
  uint64_t totalRead_ = 0;
  CsvDialect dialect_;
  std::vector<std::string> fields_;  // reused between rows; the first used_ are the current row
  std::size_t used_ = 0;
  bool firstChunk_ = true;
  bool deciphersToText_ = true;
  std::string openError_;
  bool wantDigest_ = false;
  std::optional<Sha256> digest_;
  // Where the text stands: the next line's number, and what the rows read so far held.
  uint64_t line_ = 1;
  uint64_t rowLine_ = 0;
  bool rowHasText_ = false;
  bool rowEndedLine_ = false;
  bool anyRow_ = false;
  uint64_t lastTextLine_ = 0;
  bool lastTextEndedLine_ = true;
  uint64_t controlBytes_ = 0;
  uint64_t firstControlLine_ = 0;
};

}  // namespace veltra
