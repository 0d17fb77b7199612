// The reader on files enciphered here with the cipher: its dialect, the 4096-byte chunks, the
// first-line skip and the end-of-data rules.
#include "refdata/encrypted_csv_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "refdata/cipher_files.h"
#include "refdata/folder_checksums.h"
#include "support/fixtures.h"

namespace veltra {
namespace {

using testing::ReadAllRows;
using testing::Rows;
using testing::WriteBytes;
using testing::WriteEnciphered;

constexpr std::size_t kChunk = EncryptedCsvReader::kChunkSize;

class EncryptedCsvReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testing::FreshWorkFolder("refdata-reader"); }

  // Enciphers `plain` (a multiple of 8 bytes long, so that no padding is added) and reads it.
  Rows Read(const std::string& plain, CsvDialect dialect = kPlainDialect) {
    EXPECT_EQ(plain.size() % 8, 0u) << "the text would be padded";
    const std::string path = folder_ + "file.csv.enc";
    WriteEnciphered(path, plain);
    EncryptedCsvReader reader;
    EXPECT_TRUE(reader.Open(path, kDefaultReferenceDataKey, dialect));
    Rows rows = ReadAllRows(reader);
    EXPECT_EQ(reader.ReadRow(), 0) << "end of data is reported again";
    return rows;
  }

  // Reads `text` after a line of '#' that makes the file a whole number of blocks, so that the
  // file ends exactly where `text` ends; returns the rows after that line.
  Rows ReadEnding(const std::string& text) {
    const std::size_t fill = 8 - text.size() % 8;
    Rows rows = Read(std::string(fill - 1, '#') + "\n" + text);
    EXPECT_FALSE(rows.empty());
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
  }

  std::string folder_;
};

TEST_F(EncryptedCsvReaderTest, RowsFieldsAndTheEndOfData) {
  const struct {
    std::string text;
    Rows rows;
  } cases[] = {
      {"a,b\n", {{"a", "b"}}},
      {"a,b,\n", {{"a", "b", ""}}},
      {"\n", {{""}}},
      {"a,b,", {}},
      {"a,b", {{"a", "b"}}},
      {"a,b\nc", {{"a", "b"}, {"c"}}},
      {"a,b\n,", {{"a", "b"}}},
      {"\"x,y\",z\n", {{"x,y", "z"}}},
      {"\"x\ny\",z\n", {{"x\ny", "z"}}},
      {"a\"\"b\n", {{"ab"}}},
      {"a\"b,c\nd\"e\nf\n", {{"ab,c\nde"}, {"f"}}},
      {"ab\r\n", {{"ab\r"}}},
      {"a,\"b", {{"a", "b"}}},
      {"a,\"\"", {}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ReadEnding(test.text), test.rows) << ::testing::PrintToString(test.text);
  }
}

TEST_F(EncryptedCsvReaderTest, AQuoteLeftOpenRunsToTheEndOfData) {
  EXPECT_EQ(ReadEnding("\"a,b\nc,d\n"), (Rows{{"a,b\nc,d\n"}}));
  EXPECT_EQ(ReadEnding("x,y\n\"a,b\nc,d\n"), (Rows{{"x", "y"}, {"a,b\nc,d\n"}}));
}

TEST_F(EncryptedCsvReaderTest, ZeroPaddingBecomesALastIncompleteRow) {
  const std::string path = folder_ + "padded.csv.enc";
  WriteEnciphered(path, "a,b\n");  // four zero bytes follow the line feed
  EncryptedCsvReader reader;
  ASSERT_TRUE(reader.Open(path, kDefaultReferenceDataKey, kPlainDialect));
  EXPECT_EQ(ReadAllRows(reader), (Rows{{"a", "b"}, {std::string(4, '\0')}}));
}

TEST_F(EncryptedCsvReaderTest, RowsAndQuotesCrossChunkBoundaries) {
  // A first line of `lead` bytes puts the second row across the end of the first chunk at every
  // offset of interest, with the boundary inside and outside quotes and on the line feed itself.
  const std::string second = "\"q,\nr\",s,tt\n";
  for (std::size_t lead = kChunk - 16; lead <= kChunk + 2; ++lead) {
    std::string text = std::string(lead - 1, 'x') + "\n" + second + "last,row\n";
    text += std::string(7 - text.size() % 8, '#') + "\n";
    const Rows rows = Read(text);
    ASSERT_EQ(rows.size(), 4u) << lead;
    EXPECT_EQ(rows[0], (std::vector<std::string>{std::string(lead - 1, 'x')})) << lead;
    EXPECT_EQ(rows[1], (std::vector<std::string>{"q,\nr", "s", "tt"})) << lead;
    EXPECT_EQ(rows[2], (std::vector<std::string>{"last", "row"})) << lead;
  }
}

TEST_F(EncryptedCsvReaderTest, FilesOfWholeChunks) {
  for (std::size_t chunks : {1, 2, 3}) {
    // Rows of 16 bytes fill the file exactly; the last ReadRow refills, reads nothing and ends.
    std::string rows16;
    for (std::size_t i = 0; i < chunks * kChunk / 16; ++i) rows16 += "abcdef,ghijklmn\n";
    const Rows rows = Read(rows16);
    ASSERT_EQ(rows.size(), chunks * kChunk / 16);
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"abcdef", "ghijklmn"}));

    // The same length ending in a row without its line feed: that row is still returned.
    std::string unterminated = std::string(chunks * kChunk - 5, 'y');
    unterminated[10] = '\n';
    unterminated += ",z,wv";
    EXPECT_EQ(Read(unterminated).back(),
              (std::vector<std::string>{std::string(chunks * kChunk - 16, 'y'), "z", "wv"}));
  }
}

TEST_F(EncryptedCsvReaderTest, FirstLineSkip) {
  EXPECT_EQ(Read("H,e\nb,c\n", kHeaderDialect), (Rows{{"b", "c"}}));
  EXPECT_EQ(Read("H,e\nb,c\n", kPlainDialect), (Rows{{"H", "e"}, {"b", "c"}}));
  // A quote in the first line does not matter: the skip looks for the line feed only.
  EXPECT_EQ(Read("\"Hx\na,b\n", kHeaderDialect), (Rows{{"a", "b"}}));
  // A line feed as the last byte of the first chunk: the data starts with the second chunk.
  std::string text = std::string(kChunk - 1, 'h') + "\n" + "a,b\n" + "cde\n";
  EXPECT_EQ(Read(text, kHeaderDialect), (Rows{{"a", "b"}, {"cde"}}));
}

TEST_F(EncryptedCsvReaderTest, FirstLineSkipLosesAWholeChunkWithoutALineFeed) {
  // Only the first chunk is searched: without a line feed in it, the whole chunk is skipped and
  // the rest of the long first line becomes a row of its own.
  std::string text = std::string(kChunk + 100, 'h') + "\n" + "a,b\n";
  text += std::string(7 - text.size() % 8, '#') + "\n";
  const Rows rows = Read(text, kHeaderDialect);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{std::string(100, 'h')}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"a", "b"}));
  // A file of exactly one chunk with no line feed: nothing is left.
  EXPECT_EQ(Read(std::string(kChunk, 'h'), kHeaderDialect), Rows{});
}

TEST_F(EncryptedCsvReaderTest, FilesThatCannotBeRead) {
  EncryptedCsvReader reader;
  EXPECT_FALSE(reader.Open(folder_ + "missing.csv.enc", kDefaultReferenceDataKey, kPlainDialect));
  EXPECT_EQ(reader.ReadRow(), 0);
  EXPECT_FALSE(reader.Open(folder_, kDefaultReferenceDataKey, kPlainDialect)) << "a folder";
  WriteEnciphered(folder_ + "file.csv.enc", "a,b\n");
  EXPECT_FALSE(reader.Open(folder_ + "file.csv.enc", "", kPlainDialect)) << "an empty key";
  WriteBytes(folder_ + "empty.csv.enc", "");
  for (CsvDialect dialect : {kPlainDialect, kHeaderDialect}) {
    ASSERT_TRUE(reader.Open(folder_ + "empty.csv.enc", kDefaultReferenceDataKey, dialect));
    EXPECT_EQ(reader.ReadRow(), 0);
  }
}

TEST_F(EncryptedCsvReaderTest, APartialLastBlockKeepsTheWholeBlocksBeforeIt) {
  const std::string path = folder_ + "cut.csv.enc";
  WriteEnciphered(path, "a,b\ncd,e\n123456\nabcdefg\n");  // 24 bytes
  std::filesystem::resize_file(path, 20);                 // half of the last block is gone
  EncryptedCsvReader reader;
  ASSERT_TRUE(reader.Open(path, kDefaultReferenceDataKey, kPlainDialect));
  const Rows rows = ReadAllRows(reader);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(Rows(rows.begin(), rows.begin() + 3), (Rows{{"a", "b"}, {"cd", "e"}, {"123456"}}));
  // What follows is the undefined plaintext of the four bytes read: no more than four bytes.
  std::size_t rest = 0;
  for (std::size_t row = 3; row < rows.size(); ++row) {
    for (const std::string& field : rows[row]) rest += field.size();
  }
  EXPECT_LE(rest, 4u);
}

TEST_F(EncryptedCsvReaderTest, ArbitraryBytesAndWrongKeysNeverReadPastTheData) {
  std::mt19937 random(20171718);
  for (std::size_t size : {1, 7, 8, 9, 4095, 4096, 4097, 8191, 8192, 12345}) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() % 256);
    // Line feeds, quotes and separators now and then, so that rows of all shapes come up.
    for (std::size_t i = 0; i < size; i += 1 + random() % 50) bytes[i] = "\n\",\r"[random() % 4];
    const std::string path = folder_ + "random.csv.enc";
    WriteBytes(path, bytes);
    for (std::string_view key : {std::string_view("wrong key"), kDefaultReferenceDataKey}) {
      for (CsvDialect dialect : {kPlainDialect, kHeaderDialect}) {
        EncryptedCsvReader reader;
        ASSERT_TRUE(reader.Open(path, key, dialect));
        std::size_t total = 0;
        for (int32_t count; (count = reader.ReadRow()) > 0;) {
          ASSERT_EQ(static_cast<std::size_t>(count), reader.fields().size());
          for (const std::string& field : reader.fields()) total += field.size();
        }
        EXPECT_LE(total, size);
      }
    }
  }
}

// Where reading stopped, as Finish tells it: the reader reads rows of two fields here, as a
// loader of ValidationLists does, and stops at the first row of another count.
TEST_F(EncryptedCsvReaderTest, FinishSaysWhereReadingStopped) {
  const struct {
    const char* name;
    std::string text;
    bool stoppedEarly;
    uint64_t stopLine;
    bool endsWithLineFeed;
    uint64_t controlBytes;
  } cases[] = {
      {"whole", "a,1\nb,2\n", false, 3, true, 0},
      {"whole with CR LF", "a,1\r\nb,2\r\n", false, 3, true, 0},
      {"a blank line at the end", "a,1\nb,2\n\n", false, 3, true, 0},
      {"a blank line before more rows", "a,1\n\nb,2\n", true, 2, true, 0},
      {"a row with a field too many", "a,1\nb,2,x\nc,3\n", true, 2, true, 0},
      {"a last row cut short", "a,1\nb", true, 2, false, 0},
      {"a last row without its line feed", "a,1\nb,2", false, 2, false, 0},
      {"a cut that ends on a separator (the padding makes a second field)", "a,1\nb,", false, 2,
       false, 0},
      {"a control byte", "a,1\nb\x07,2\n", false, 3, true, 1},
      {"tabs, vertical tabs and form feeds are white space", "a\t,\v1\f\n", false, 2, true, 0},
  };
  for (const auto& test : cases) {
    const std::string path = folder_ + "finish.csv.enc";
    WriteEnciphered(path, test.text);  // zero padding after the text
    EncryptedCsvReader reader;
    ASSERT_TRUE(reader.Open(path, kDefaultReferenceDataKey, kPlainDialect));
    while (reader.ReadRow() == 2) {
    }
    const ReadEnd end = reader.Finish();
    EXPECT_EQ(end.stoppedEarly(), test.stoppedEarly) << test.name;
    if (test.stoppedEarly) {
      EXPECT_EQ(end.stopLine, test.stopLine) << test.name;
    } else {
      EXPECT_EQ(end.endsWithLineFeed, test.endsWithLineFeed) << test.name;
    }
    EXPECT_EQ(end.controlBytes, test.controlBytes) << test.name;
    EXPECT_EQ(end.bytes % 8, 0u) << test.name;
  }
}

TEST_F(EncryptedCsvReaderTest, FinishReadsToTheEndForTheLengthAndTheDigest) {
  const std::string path = folder_ + "digest.csv.enc";
  std::string text;
  for (int row = 0; row < 1000; ++row) text += "list,code" + std::to_string(row) + "\n";
  WriteEnciphered(path, text);
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
  EncryptedCsvReader reader;
  reader.ComputeDigest();
  ASSERT_TRUE(reader.Open(path, kDefaultReferenceDataKey, kPlainDialect));
  reader.ReadRow();  // the caller stops after one row
  const ReadEnd end = reader.Finish();
  EXPECT_TRUE(end.textFollows);
  EXPECT_EQ(end.bytes, std::filesystem::file_size(path));
  std::string hex;
  std::string error;
  ASSERT_TRUE(HashFile(path, hex, error)) << error;
  EXPECT_EQ(reader.HexDigest(), hex);
}

TEST_F(EncryptedCsvReaderTest, MemoryIsReadAsAFileIs) {
  const std::string text = "H,e\n\"q,\nr\",s\nlast,row\n";
  const std::string path = folder_ + "memory.csv.enc";
  WriteEnciphered(path, text);
  std::ifstream in(path, std::ios::binary);
  const std::string enciphered(std::istreambuf_iterator<char>(in), {});
  for (CsvDialect dialect : {kPlainDialect, kHeaderDialect}) {
    EncryptedCsvReader fromFile;
    ASSERT_TRUE(fromFile.Open(path, kDefaultReferenceDataKey, dialect));
    EncryptedCsvReader fromBytes;
    fromBytes.OpenMemory(enciphered, kDefaultReferenceDataKey, dialect);
    EncryptedCsvReader fromText;
    fromText.OpenMemory(text, {}, dialect);
    const Rows rows = ReadAllRows(fromFile);
    EXPECT_EQ(ReadAllRows(fromBytes), rows);
    Rows plain = ReadAllRows(fromText);
    EXPECT_EQ(Rows(plain.begin(), plain.end()), Rows(rows.begin(), rows.end() - 1))
        << "all but the row of zero padding";
  }
}

}  // namespace
}  // namespace veltra
