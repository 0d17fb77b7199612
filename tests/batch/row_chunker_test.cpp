#include "batch/row_chunker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch/csv_reader.h"

namespace veltra::tool {
namespace {

// Rows as "line-lastLine status cells... | problem", one a row.
std::string Rows(CsvReader& reader) {
  std::string rows;
  for (CsvRow cells;;) {
    const CsvReader::Status status = reader.Next(cells);
    if (status == CsvReader::Status::kEnd) break;
    rows += std::to_string(reader.line()) + "-" + std::to_string(reader.lastLine()) +
            (status == CsvReader::Status::kRow ? " row" : " malformed");
    for (const std::string& cell : cells) rows += " [" + cell + "]";
    rows += " | " + reader.problem() + "\n";
  }
  return rows;
}

std::unique_ptr<CsvReader> ReaderOf(std::FILE* input, std::string text, uint64_t firstLine,
                                    const CsvLimits& limits) {
  auto reader = std::make_unique<CsvReader>(input, limits);
  reader->ReadsFromInsideFile();
  reader->ExpectCells(3);
  reader->SkipLineNumbers(firstLine - 1);
  reader->Prepend(std::move(text));
  return reader;
}

// Quoted cells over lines, a quote left open (closed by the limit of lines, and by a line that is
// a row of its own), doubled quotes, CR LF, blank lines, a byte order mark inside the text, a row
// of the wrong width, one over the byte limit and a last line without a line feed.
const std::string kRows =
    "S1,a,plain\n"
    "S1,\"b, with comma\",\"two\nlines\"\n"
    "S2,c,x\r\n"
    "\n"
    "S2,\"open,y\n"
    "S3,d,z\n"
    "\xEF\xBB\xBFS3,e,f\n"
    "S4,\"say \"\"hi\"\"\",g\n"
    "S4,\"open\n"
    "more\n"
    "still\n"
    "S5,h\n"
    "S5,i,j\n"
    ",blank,k\n"
    ",blank,l\n"
    "S6,long long long long long long long long long,m\n"
    "S6,\"\"\"S7\",n\n"
    "\"S7\",o,p\n"
    "S7,q,r";

TEST(RowChunkerTest, PiecesReadApartGiveTheRowsOfTheWhole) {
  CsvLimits limits;
  limits.maxRowBytes = 40;
  limits.maxCellLines = 3;
  std::FILE* all = fmemopen(const_cast<char*>(kRows.data()), kRows.size(), "rb");
  const std::string whole = Rows(*ReaderOf(all, "", 2, limits));
  std::fclose(all);
  for (std::size_t target = 1; target <= kRows.size() + 1; ++target) {
    for (std::size_t maxBytes : {std::size_t{1} << 20, std::size_t{60}}) {
      std::FILE* input = fmemopen(const_cast<char*>(kRows.data()) + 5, kRows.size() - 5, "rb");
      RowChunker chunker(input, kRows.substr(0, 5), 2,
                         {',', 3, std::size_t{0}, limits.maxRowBytes, target, maxBytes});
      std::string pieces;
      for (TextPiece piece;;) {
        const RowChunker::Status status = chunker.Next(piece);
        if (status == RowChunker::Status::kEnd) break;
        ASSERT_FALSE(piece.text.empty());
        if (status == RowChunker::Status::kNoCut) {
          pieces += Rows(*ReaderOf(input, std::move(piece.text), piece.firstLine, limits));
          break;
        }
        // Read in place, as a worker reads its piece, it gives the same rows as a copy.
        CsvReader inPlace(nullptr, limits);
        inPlace.ReadsFromInsideFile();
        inPlace.ExpectCells(3);
        inPlace.SkipLineNumbers(piece.firstLine - 1);
        inPlace.ReadText(piece.text);
        const std::string rows = Rows(inPlace);
        const std::string copied =
            Rows(*ReaderOf(nullptr, std::move(piece.text), piece.firstLine, limits));
        EXPECT_EQ(rows, copied) << "target " << target << ", at most " << maxBytes;
        pieces += copied;
      }
      std::fclose(input);
      EXPECT_EQ(pieces, whole) << "target " << target << ", at most " << maxBytes;
    }
  }
}

TEST(RowChunkerTest, WholeRowCellsAreReadWithoutTheirQuotes) {
  const struct {
    const char* line;
    std::size_t column;
    const char* cell;
  } kCases[] = {
      {"a,b,c", 0, "a"},
      {"a,b,c\r", 2, "c"},
      {"\"x,y\",b,c", 0, "x,y"},
      {"\"x,y\",b,c", 1, "b"},
      {"a,\"say \"\"hi\"\"\",c", 1, "say \"hi\""},
      {"a,,c", 1, ""},
      {"a,\"\",c", 1, ""},
  };
  for (const auto& test : kCases) {
    EXPECT_TRUE(ReadsAsWholeRow(test.line, ',', 3)) << test.line;
    EXPECT_EQ(WholeRowCell(test.line, ',', test.column), test.cell) << test.line;
  }
  for (const char* broken : {"a,\"b", "a,b\"x\",c", "a,b", "\"open", "a,\"b\"x,c"}) {
    EXPECT_FALSE(ReadsAsWholeRow(broken, ',', 3)) << broken;
  }
}

}  // namespace
}  // namespace veltra::tool
