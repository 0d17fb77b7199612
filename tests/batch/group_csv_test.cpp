#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "batch/csv_reader.h"
#include "batch/csv_writer.h"

namespace veltra::tool {
namespace {

struct ReadRow {
  CsvReader::Status status;
  uint64_t line;
  CsvRow cells;
};

std::vector<ReadRow> ReadAll(const std::string& text, std::size_t expectedCells = 0,
                             CsvLimits limits = {}, char* sniffed = nullptr) {
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  std::vector<ReadRow> rows;
  CsvReader reader(file, limits);
  if (sniffed != nullptr) *sniffed = reader.SniffSeparator();
  reader.ExpectCells(expectedCells);
  for (CsvRow cells;;) {
    CsvReader::Status status = reader.Next(cells);
    if (status == CsvReader::Status::kEnd) break;
    rows.push_back({status, reader.line(), cells});
  }
  std::fclose(file);
  return rows;
}

using Status = CsvReader::Status;

TEST(GroupCsvTest, ReadsQuotedCellsLineEndsAndLineNumbers) {
  const auto rows = ReadAll(
      "\xEF\xBB\xBFId,Diagnosis,Note\r\n"
      "1,\"A01;B02\",\"says \"\"hi\"\", twice\"\r\n"
      "\n"
      "2,,\"two\nlines\"\n"
      "3,\"\",last");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].cells, (CsvRow{"Id", "Diagnosis", "Note"}));
  EXPECT_EQ(rows[1].cells, (CsvRow{"1", "A01;B02", "says \"hi\", twice"}));
  EXPECT_EQ(rows[2].cells, (CsvRow{"2", "", "two\nlines"}));
  EXPECT_EQ(rows[3].cells, (CsvRow{"3", "", "last"}));
  EXPECT_EQ(rows[0].line, 1u);
  EXPECT_EQ(rows[1].line, 2u);
  EXPECT_EQ(rows[2].line, 4u);
  EXPECT_EQ(rows[3].line, 6u);
  for (const ReadRow& row : rows) EXPECT_EQ(row.status, Status::kRow);
}

TEST(GroupCsvTest, MalformedRowsAreReportedAndReadingGoesOn) {
  const auto rows = ReadAll("a,\"b\"x,c\nd,e\n\"open,f\ng\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].status, Status::kMalformed);
  EXPECT_EQ(rows[0].cells, (CsvRow{"a", "bx", "c"}));
  EXPECT_EQ(rows[1].status, Status::kRow);
  EXPECT_EQ(rows[1].line, 2u);
  EXPECT_EQ(rows[2].status, Status::kMalformed);
  EXPECT_EQ(rows[2].line, 3u);
}

TEST(GroupCsvTest, WriterQuotesOnlyWhatNeedsIt) {
  std::string text;
  CsvRowWriter out(text);
  for (const char* cell : {"plain", "a,b", "say \"x\"", "two\nlines", "", "cr\r"}) out.Cell(cell);
  out.EndRow();
  EXPECT_EQ(text, "plain,\"a,b\",\"say \"\"x\"\"\",\"two\nlines\",,\"cr\r\"\n");
  const auto back = ReadAll(text);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].cells, (CsvRow{"plain", "a,b", "say \"x\"", "two\nlines", "", "cr\r"}));
}

TEST(GroupCsvTest, LongInputCrossesBlockBoundaries) {
  std::string text = "Id,Note\n";
  const std::string note(70000, 'n');
  for (int i = 0; i < 3; ++i) text += std::to_string(i) + ",\"" + note + "\"\r\n";
  const auto rows = ReadAll(text);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].cells, (CsvRow{"2", note}));
  EXPECT_EQ(rows[3].line, 4u);
}

TEST(GroupCsvTest, SeparatorIsSniffedFromTheFirstLineOutsideQuotes) {
  const struct {
    const char* text;
    char separator;
  } cases[] = {{"a,b;c\n", ','},         {"a;b;c\n1;2;3\n", ';'}, {"a\tb\n", '\t'},
               {"a|b|\"x,y,z\"\n", '|'}, {"single\n", ','},       {"\n\na;b\n", ';'},
               {"a,b;c;d,e\n", ','}};
  for (const auto& test : cases) {
    char sniffed = 0;
    const auto rows = ReadAll(test.text, 0, {}, &sniffed);
    EXPECT_EQ(sniffed, test.separator) << test.text;
    ASSERT_FALSE(rows.empty()) << test.text;
    EXPECT_EQ(rows[0].status, Status::kRow) << test.text;
  }
}

// A quoted cell left open takes no more than its own row: it ends before a line that is a whole
// row on its own, or at the line limit; a row past the byte limit is cut at its line end.
TEST(GroupCsvTest, BrokenRowsNeverSwallowTheRowsAfterThem) {
  const struct {
    const char* name;
    std::string text;
    CsvLimits limits;
    std::vector<std::pair<Status, uint64_t>> rows;  // status and first line of each row
  } cases[] = {
      {"before a whole row",
       "a,\"b,c\nd,e,f\ng,h,i\n",
       {},
       {{Status::kMalformed, 1}, {Status::kRow, 2}, {Status::kRow, 3}}},
      {"a legitimate multi-line cell in the first column",
       "\"x\ny\",b,c\nd,e,f\n",
       {},
       {{Status::kRow, 1}, {Status::kRow, 3}}},
      {"a continuation line that is not a whole row",
       "a,\"b\nc\nd\",e\nf,g,h\n",
       {},
       {{Status::kRow, 1}, {Status::kRow, 4}}},
      {"at the line limit",
       "a,\"b\nc\nd\ne\nf,g\n",
       {1 << 20, 2},
       {{Status::kMalformed, 1}, {Status::kRow, 3}, {Status::kRow, 4}, {Status::kRow, 5}}},
      {"past the byte limit",
       "a,b,c\n" + std::string(50, 'x') + ",y,z\nd,e,f\n",
       {32, 100},
       {{Status::kRow, 1}, {Status::kMalformed, 2}, {Status::kRow, 3}}},
  };
  for (const auto& test : cases) {
    const auto rows = ReadAll(test.text, 3, test.limits);
    std::vector<std::pair<Status, uint64_t>> got;
    for (const ReadRow& row : rows) got.emplace_back(row.status, row.line);
    EXPECT_EQ(got, test.rows) << test.name;
  }
}

}  // namespace
}  // namespace veltra::tool
