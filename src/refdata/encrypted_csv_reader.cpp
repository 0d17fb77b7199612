#include "refdata/encrypted_csv_reader.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace veltra {

bool EncryptedCsvReader::Open(const std::string& path, std::string_view key, CsvDialect dialect) {
  file_.reset();
  failed_ = true;
  position_ = 0;
  count_ = 0;
  used_ = 0;
  dialect_ = dialect;
  if (!cipher_.SetKey(key)) return false;
  std::error_code status;
  if (std::filesystem::is_directory(path, status)) return false;
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) return false;
  failed_ = false;
  firstChunk_ = true;
  if (dialect_.skipFirstLine != 0) {
    SkipFirstLine();
  } else {
    Refill();
  }
  return true;
}

bool EncryptedCsvReader::Refill() {
  if (!file_ || failed_) return false;
  const std::size_t read = std::fread(chunk_, 1, sizeof(chunk_), file_.get());
  if (read < sizeof(chunk_)) failed_ = true;
  count_ = static_cast<int32_t>(read);
  position_ = 0;
  if (read > 0) {
    const std::size_t blocks = (read + BlowfishCipher::kBlockSize - 1) / BlowfishCipher::kBlockSize;
    const std::size_t whole = blocks * BlowfishCipher::kBlockSize;
    std::memset(chunk_ + read, 0, whole - read);
    cipher_.DecryptBlocks(chunk_, whole);
  }
  if (firstChunk_) {
    firstChunk_ = false;
    std::size_t text = read;  // the zero bytes that pad the last block are not judged
    while (read < sizeof(chunk_) && text > 0 && chunk_[text - 1] == 0) --text;
    std::size_t controls = 0;
    for (std::size_t i = 0; i < text; ++i) {
      const unsigned char byte = chunk_[i];
      controls += (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
    }
    deciphersToText_ = controls * 16 <= text;
  }
  return true;
}

void EncryptedCsvReader::SkipFirstLine() {
  Refill();
  const void* lineFeed = std::memchr(chunk_, '\n', static_cast<std::size_t>(count_));
  position_ = lineFeed == nullptr
                  ? count_
                  : static_cast<int32_t>(static_cast<const unsigned char*>(lineFeed) - chunk_) + 1;
}

void EncryptedCsvReader::StartField() {
  if (used_ == fields_.size()) fields_.emplace_back();
  fields_[used_++].clear();
}

int32_t EncryptedCsvReader::ReadRow() {
  used_ = 0;
  StartField();
  bool inQuotes = false;
  const unsigned char quote = static_cast<unsigned char>(dialect_.quote);
  const unsigned char separator = static_cast<unsigned char>(dialect_.separator);
  for (;;) {
    if (position_ >= count_ && !Refill()) break;
    while (position_ < count_) {
      const unsigned char byte = chunk_[position_++];
      if (byte == quote) {
        inQuotes = !inQuotes;
      } else if (inQuotes) {
        LastField().push_back(static_cast<char>(byte));
      } else if (byte == separator) {
        StartField();
      } else if (byte == '\n') {
        return fieldCount();
      } else {
        LastField().push_back(static_cast<char>(byte));
      }
    }
    if (count_ != kChunkSize) break;
  }
  if (LastField().empty()) used_ = 0;
  return fieldCount();
}

}  // namespace veltra
