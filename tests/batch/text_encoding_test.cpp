// UTF-8 checks and the Windows-1252 conversion of extract cells, and the reader that applies
// them to every row.
#include "batch/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "batch/csv_reader.h"

namespace veltra::tool {
namespace {

TEST(TextEncoding, WellFormedUtf8OnlyPasses) {
  const struct {
    std::string text;
    std::size_t firstInvalid;
  } cases[] = {
      {"plain ascii, longer than a word", std::string::npos},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", std::string::npos},
      {"\xf4\x8f\xbf\xbf", std::string::npos},  // U+10FFFF
      {"caf\xe9", 3},                           // Windows-1252
      {"ab\xc0\xaf", 2},                        // overlong
      {"\xe0\x80\xaf", 0},                      // overlong
      {"x\xed\xa0\x80", 1},                     // a surrogate
      {"\xf4\x90\x80\x80", 0},                  // above U+10FFFF
      {"\xe2\x82", 0},                          // cut short
      {"\x80", 0},                              // a lone continuation byte
      {"\xff", 0},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(FirstInvalidUtf8(test.text), test.firstInvalid) << test.text;
  }
}

TEST(TextEncoding, Windows1252BecomesUtf8) {
  std::string text = "caf\xe9 \x80 \x9c \x81 plain";
  Windows1252ToUtf8(text);
  EXPECT_EQ(text, "caf\xc3\xa9 \xe2\x82\xac \xc5\x93 \xc2\x81 plain");
  EXPECT_EQ(FirstInvalidUtf8(text), std::string::npos);
  EXPECT_EQ(EncodingNamed("Windows-1252"), TextEncoding::kWindows1252);
  EXPECT_EQ(EncodingNamed("cp1252"), TextEncoding::kWindows1252);
  EXPECT_EQ(EncodingNamed("UTF-8"), TextEncoding::kUtf8);
  EXPECT_FALSE(EncodingNamed("latin1"));
}

TEST(TextEncoding, TheReaderRejectsARowWithACellThatIsNotUtf8OrConvertsIt) {
  const std::string text = "a,b\n1,caf\xe9\n2,ok\n";
  for (TextEncoding encoding : {TextEncoding::kUtf8, TextEncoding::kWindows1252}) {
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    CsvLimits limits;
    limits.encoding = encoding;
    CsvReader reader(file, limits);
    CsvRow cells;
    ASSERT_EQ(reader.Next(cells), CsvReader::Status::kRow);
    const CsvReader::Status second = reader.Next(cells);
    if (encoding == TextEncoding::kUtf8) {
      EXPECT_EQ(second, CsvReader::Status::kMalformed);
      EXPECT_EQ(reader.problem(),
                "cell 2 is not UTF-8 text (byte 0xE9 at its byte 4); if the file is "
                "Windows-1252, give --encoding windows-1252");
    } else {
      EXPECT_EQ(second, CsvReader::Status::kRow);
      EXPECT_EQ(cells[1], "caf\xc3\xa9");
    }
    EXPECT_EQ(reader.Next(cells), CsvReader::Status::kRow) << "reading goes on";
    EXPECT_EQ(cells[1], "ok");
    std::fclose(file);
  }
}

}  // namespace
}  // namespace veltra::tool
