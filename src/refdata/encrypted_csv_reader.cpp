#include "refdata/encrypted_csv_reader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace veltra {
namespace {

bool IsControl(unsigned char byte) {
  return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
}

// Zero bytes, carriage returns and line feeds: what pads a text and ends its lines.
bool IsPadding(unsigned char byte) { return byte == 0 || byte == '\r' || byte == '\n'; }

}  // namespace

bool LooksLikeCsvText(const unsigned char* bytes, std::size_t size, bool endOfData) {
  std::size_t text = size;
  while (endOfData && text > 0 && bytes[text - 1] == 0) --text;
  std::size_t controls = 0;
  for (std::size_t i = 0; i < text; ++i) controls += IsControl(bytes[i]);
  return controls * 16 <= text;
}

void EncryptedCsvReader::Start(CsvDialect dialect) {
  file_.reset();
  memory_ = {};
  ahead_ = nullptr;
  memoryRead_ = 0;
  failed_ = true;
  readError_ = false;
  position_ = 0;
  count_ = 0;
  totalRead_ = 0;
  used_ = 0;
  dialect_ = dialect;
  firstChunk_ = true;
  deciphersToText_ = true;
  openError_.clear();
  digest_.reset();
  if (wantDigest_) digest_.emplace();
  line_ = 1;
  rowLine_ = 0;
  rowHasText_ = false;
  rowEndedLine_ = false;
  anyRow_ = false;
  lastTextLine_ = 0;
  lastTextEndedLine_ = true;
  controlBytes_ = 0;
  firstControlLine_ = 0;
}

std::FILE* OpenEncipheredFile(const std::string& path, bool keyed, std::string& error) {
  if (!keyed) {
    error = "the reference data key is empty";
    return nullptr;
  }
  std::error_code status;
  if (std::filesystem::is_directory(path, status)) {
    error = "it is a folder, not a file";
    return nullptr;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) error = std::strerror(errno);
  return file;
}

bool EncryptedCsvReader::Open(const std::string& path, std::string_view key, CsvDialect dialect) {
  Start(dialect);
  decipher_ = true;
  file_.reset(OpenEncipheredFile(path, cipher_.SetKey(key), openError_));
  if (!file_) return false;
  BeginReading();
  return true;
}

void EncryptedCsvReader::OpenMemory(std::string_view bytes, std::string_view key,
                                    CsvDialect dialect) {
  Start(dialect);
  decipher_ = cipher_.SetKey(key);
  memory_ = bytes;
  BeginReading();
}

bool EncryptedCsvReader::OpenAhead(DecipheredFile& file, CsvDialect dialect) {
  Start(dialect);
  decipher_ = true;
  digest_.reset();
  if (!file.Opened(openError_)) return false;
  ahead_ = &file;
  BeginReading();
  return true;
}

void EncryptedCsvReader::BeginReading() {
  failed_ = false;
  if (dialect_.skipFirstLine != 0) {
    SkipFirstLine();
  } else {
    Refill();
  }
}

std::size_t EncryptedCsvReader::ReadSource() {
  if (ahead_ != nullptr) {
    const std::size_t read = ahead_->Take(totalRead_, chunk_, sizeof(chunk_));
    if (read < sizeof(chunk_) && ahead_->readError()) readError_ = true;
    return read;
  }
  if (file_) {
    const std::size_t read = std::fread(chunk_, 1, sizeof(chunk_), file_.get());
    if (read < sizeof(chunk_) && std::ferror(file_.get())) readError_ = true;
    return read;
  }
  const std::size_t read = std::min(sizeof(chunk_), memory_.size() - memoryRead_);
  if (read > 0) std::memcpy(chunk_, memory_.data() + memoryRead_, read);
  memoryRead_ += read;
  return read;
}

bool EncryptedCsvReader::Refill() {
  if (failed_) return false;
  const std::size_t read = ReadSource();
  if (read < sizeof(chunk_)) failed_ = true;
  count_ = static_cast<int32_t>(read);
  position_ = 0;
  totalRead_ += read;
  if (digest_) digest_->Update(chunk_, read);
  if (read > 0 && decipher_ && ahead_ == nullptr) {
    const std::size_t blocks = (read + BlowfishCipher::kBlockSize - 1) / BlowfishCipher::kBlockSize;
    const std::size_t whole = blocks * BlowfishCipher::kBlockSize;
    std::memset(chunk_ + read, 0, whole - read);
    cipher_.DecryptBlocks(chunk_, whole);
  }
  if (firstChunk_) {
    firstChunk_ = false;
    deciphersToText_ = LooksLikeCsvText(chunk_, read, read < sizeof(chunk_));
  }
  return true;
}

void EncryptedCsvReader::SkipFirstLine() {
  Refill();
  const void* lineFeed = std::memchr(chunk_, '\n', static_cast<std::size_t>(count_));
  if (lineFeed == nullptr) {
    position_ = count_;
    return;
  }
  position_ = static_cast<int32_t>(static_cast<const unsigned char*>(lineFeed) - chunk_) + 1;
  ++line_;
}

void EncryptedCsvReader::StartField() {
  if (used_ == fields_.size()) fields_.emplace_back();
  fields_[used_++].clear();
}

// Vertical tab and form feed are white space that codes may hold on purpose; the rest of the
// control bytes appear in no table.
void EncryptedCsvReader::NoteControl(unsigned char byte) {
  if (byte == 0 || byte == '\v' || byte == '\f' || !IsControl(byte)) return;
  if (controlBytes_++ == 0) firstControlLine_ = line_;
}

int32_t EncryptedCsvReader::ReadRow() {
  used_ = 0;
  StartField();
  bool inQuotes = false;
  bool text = false;  // a byte other than zero padding and CR
  rowLine_ = line_;
  anyRow_ = true;
  const unsigned char quote = static_cast<unsigned char>(dialect_.quote);
  const unsigned char separator = static_cast<unsigned char>(dialect_.separator);
  for (;;) {
    if (position_ >= count_ && !Refill()) break;
    while (position_ < count_) {
      const unsigned char byte = chunk_[position_++];
      if (byte == quote) {
        inQuotes = !inQuotes;
        text = true;
      } else if (inQuotes) {
        if (byte < 0x20) byte == '\n' ? static_cast<void>(++line_) : NoteControl(byte);
        LastField().push_back(static_cast<char>(byte));
        text = true;
      } else if (byte == separator) {
        StartField();
        text = true;
      } else if (byte == '\n') {
        ++line_;
        rowHasText_ = text;
        rowEndedLine_ = true;
        if (text) {
          lastTextLine_ = rowLine_;
          lastTextEndedLine_ = true;
        }
        return fieldCount();
      } else {
        if (byte < 0x20 || byte == 0x7F) {
          text = text || (byte != 0 && byte != '\r');
          NoteControl(byte);
        } else {
          text = true;
        }
        LastField().push_back(static_cast<char>(byte));
      }
    }
    if (count_ != kChunkSize) break;
  }
  rowHasText_ = text;
  rowEndedLine_ = false;
  if (text) {
    lastTextLine_ = rowLine_;
    lastTextEndedLine_ = false;
  }
  if (LastField().empty()) used_ = 0;
  return fieldCount();
}

ReadEnd EncryptedCsvReader::Finish() {
  ReadEnd end;
  end.stopLine = anyRow_ ? rowLine_ : line_;
  end.stopFields = fieldCount();
  end.stopRowHasText = anyRow_ && rowHasText_;
  end.stopRowEndedLine = anyRow_ && rowEndedLine_;
  for (;;) {
    for (; position_ < count_; ++position_) {
      if (!IsPadding(chunk_[position_])) end.textFollows = true;
    }
    if (!Refill()) break;
  }
  end.endsWithLineFeed = lastTextEndedLine_;
  end.lastTextLine = lastTextLine_;
  end.bytes = totalRead_;
  end.enciphered = decipher_;
  end.controlBytes = controlBytes_;
  end.firstControlLine = firstControlLine_;
  end.readError = readError_;
  return end;
}

}  // namespace veltra
