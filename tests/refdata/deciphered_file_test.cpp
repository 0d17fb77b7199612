// A file deciphered on another thread reads, through the reader, exactly as the file read by the
// reader itself: the same rows, the same end, length and digest, the same refusals; over the
// boundaries of the reader's chunks and the producer's pieces, a partial last block, and a file
// that grows after it was opened.
#include "refdata/deciphered_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "refdata/cipher_files.h"
#include "refdata/encrypted_csv_reader.h"
#include "refdata/reference_data_key.h"
#include "support/fixtures.h"

namespace veltra {
namespace {

using testing::ReadAllRows;
using testing::Rows;
using testing::WriteBytes;
using testing::WriteEnciphered;

struct ReadResult {
  Rows rows;
  ReadEnd end;
  std::string digest;
};

// At most `rowLimit` rows (fewer when a row of no field comes first), then the end and the
// digest.
ReadResult ReadThrough(EncryptedCsvReader& reader, std::size_t rowLimit) {
  ReadResult result;
  while (result.rows.size() < rowLimit && reader.ReadRow() > 0) {
    result.rows.emplace_back(reader.fields().begin(), reader.fields().end());
  }
  result.end = reader.Finish();
  result.digest = reader.HexDigest();
  return result;
}

void ExpectSameRead(const ReadResult& ahead, const ReadResult& direct, const std::string& name) {
  EXPECT_EQ(ahead.rows, direct.rows) << name;
  EXPECT_EQ(ahead.end.stopLine, direct.end.stopLine) << name;
  EXPECT_EQ(ahead.end.stopFields, direct.end.stopFields) << name;
  EXPECT_EQ(ahead.end.stopRowHasText, direct.end.stopRowHasText) << name;
  EXPECT_EQ(ahead.end.textFollows, direct.end.textFollows) << name;
  EXPECT_EQ(ahead.end.endsWithLineFeed, direct.end.endsWithLineFeed) << name;
  EXPECT_EQ(ahead.end.lastTextLine, direct.end.lastTextLine) << name;
  EXPECT_EQ(ahead.end.bytes, direct.end.bytes) << name;
  EXPECT_EQ(ahead.end.enciphered, direct.end.enciphered) << name;
  EXPECT_EQ(ahead.end.controlBytes, direct.end.controlBytes) << name;
  EXPECT_EQ(ahead.end.readError, direct.end.readError) << name;
  EXPECT_EQ(ahead.digest, direct.digest) << name;
}

class DecipheredFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::FreshWorkFolder("refdata-deciphered");
    cipher_.SetKey(kDefaultReferenceDataKey);
  }

  // Reads `path` deciphered on a thread of its own and through the reader alone.
  void ExpectReadAsTheReaderReadsIt(const std::string& path, CsvDialect dialect,
                                    std::size_t rowLimit, const std::string& name) {
    EncryptedCsvReader direct;
    direct.ComputeDigest();
    ASSERT_TRUE(direct.Open(path, kDefaultReferenceDataKey, dialect)) << name;
    const ReadResult expected = ReadThrough(direct, rowLimit);

    DecipheredFile file;
    ASSERT_TRUE(file.Open(path, true, true)) << name;
    std::thread producer([&] { file.Produce(cipher_); });
    EncryptedCsvReader reader;
    ASSERT_TRUE(reader.OpenAhead(file, dialect)) << name;
    const ReadResult read = ReadThrough(reader, rowLimit);
    producer.join();
    ExpectSameRead(read, expected, name);
  }

  std::string folder_;
  BlowfishCipher cipher_;
};

// A text of `size` bytes: rows of two fields, a quoted one now and then (with a line feed inside).
std::string TextOf(std::size_t size) {
  std::string text;
  for (int row = 0; text.size() < size; ++row) {
    text += row % 7 == 3 ? "\"quoted\nfield\",b" : "list" + std::to_string(row) + ",code";
    text += '\n';
  }
  text.resize(size);
  return text;
}

TEST_F(DecipheredFileTest, ReadsAsTheReaderReadsTheFile) {
  constexpr std::size_t kChunk = EncryptedCsvReader::kChunkSize;
  constexpr std::size_t kPiece = 64 * 1024;
  const std::size_t sizes[] = {0,
                               1,
                               7,
                               8,
                               kChunk - 1,
                               kChunk,
                               kChunk + 1,
                               kPiece - 8,
                               kPiece,
                               kPiece + 8,
                               2 * kPiece + 3 * kChunk + 5};
  for (const std::size_t size : sizes) {
    const std::string text = TextOf(size);
    for (const bool whole : {true, false}) {
      // Enciphered whole blocks, or the same bytes cut short by up to seven (a partial last
      // block).
      const std::string path = folder_ + "file.csv.enc";
      WriteEnciphered(path, text);
      const uint64_t length = std::filesystem::file_size(path);
      if (!whole && length == 0) continue;
      if (!whole) std::filesystem::resize_file(path, length - 1 - size % 7);
      for (const CsvDialect dialect : {kPlainDialect, kHeaderDialect}) {
        for (const std::size_t rowLimit : {std::size_t{1000000}, std::size_t{3}}) {
          ExpectReadAsTheReaderReadsIt(path, dialect, rowLimit,
                                       std::to_string(size) + (whole ? " whole" : " cut") +
                                           (dialect.skipFirstLine ? " header" : " plain") +
                                           (rowLimit > 3 ? " to the end" : " stopped"));
        }
      }
    }
  }
}

TEST_F(DecipheredFileTest, RefusesWhatTheReaderRefusesInItsWords) {
  const std::string folder = folder_ + "a-folder";
  std::filesystem::create_directories(folder);
  const std::string present = folder_ + "present.csv.enc";
  WriteEnciphered(present, "a,b\n");
  const struct {
    std::string path;
    bool keyed;
  } cases[] = {{folder_ + "missing.csv.enc", true}, {folder, true}, {present, false}};
  for (const auto& test : cases) {
    EncryptedCsvReader direct;
    EXPECT_FALSE(direct.Open(test.path, test.keyed ? kDefaultReferenceDataKey : "", kPlainDialect));
    DecipheredFile file;
    EXPECT_FALSE(file.Open(test.path, test.keyed, false));
    EncryptedCsvReader reader;
    EXPECT_FALSE(reader.OpenAhead(file, kPlainDialect));
    EXPECT_EQ(reader.openError(), direct.openError()) << test.path;
    EXPECT_FALSE(reader.openError().empty());
  }
}

TEST_F(DecipheredFileTest, AFileThatGrowsAfterItWasOpenedIsReadToItsNewEnd) {
  const std::string path = folder_ + "growing.csv.enc";
  const std::string text = TextOf(3 * 64 * 1024 + 16);
  WriteEnciphered(path, text.substr(0, 1024));
  DecipheredFile file;
  ASSERT_TRUE(file.Open(path, true, false));
  WriteEnciphered(path, text);  // the same file, longer, before a byte of it is read
  std::thread producer([&] { file.Produce(cipher_); });
  EncryptedCsvReader reader;
  ASSERT_TRUE(reader.OpenAhead(file, kPlainDialect));
  const Rows rows = ReadAllRows(reader);
  const ReadEnd end = reader.Finish();
  producer.join();
  EncryptedCsvReader direct;
  ASSERT_TRUE(direct.Open(path, kDefaultReferenceDataKey, kPlainDialect));
  EXPECT_EQ(rows, ReadAllRows(direct));
  EXPECT_EQ(end.bytes, std::filesystem::file_size(path));
}

TEST_F(DecipheredFileTest, StoppedBeforeItStartsItReadsNothing) {
  const std::string path = folder_ + "stopped.csv.enc";
  WriteEnciphered(path, TextOf(100000));
  DecipheredFile file;
  ASSERT_TRUE(file.Open(path, true, false));
  file.Stop();
  file.Produce(cipher_);
  unsigned char bytes[16];
  EXPECT_EQ(file.Take(0, bytes, sizeof(bytes)), 0u);
}

}  // namespace
}  // namespace veltra
