// Reads delimited text (RFC 4180: quoted cells with "" for a quote, cells that span lines, CR LF
// or LF line ends) one row at a time from a stream, in fixed-size blocks, so input of any size is
// read in bounded memory. The separator is a comma unless set or sniffed from the first line. A
// UTF-8 byte order mark at the very start is skipped, and lines that are completely empty are
// skipped (they hold no row). Cells are bytes, kept exactly.
//
// A broken row never swallows the rows after it: a quoted cell that is still open at the end of a
// line ends the row there when the next line reads, on its own, as a whole row of the expected
// number of cells (see ExpectCells), or when the cell has spanned the line limit; a row longer
// than the byte limit is cut at the end of its line. Each such row is returned as malformed with
// the line it started on, and reading goes on with the next line. Cells are UTF-8: a row with a
// cell that is not is malformed, naming the cell; with Windows-1252 set, cells are converted to
// UTF-8 instead. Used from one thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batch/text_encoding.h"

namespace veltra::tool {

using CsvRow = std::vector<std::string>;

// Whether `line` (one physical line, without its line feed) reads on its own as a whole,
// well-formed row of `cells` cells: quotes only open a cell, are doubled inside it, or close it
// before a separator. Such a line always starts a row of its own and ends it, whatever came before.
bool ReadsAsWholeRow(std::string_view line, char separator, std::size_t cells);

// Cell `column` (counted from 0) of a line for which ReadsAsWholeRow holds, its quotes removed.
std::string WholeRowCell(std::string_view line, char separator, std::size_t column);

struct CsvLimits {
  std::size_t maxRowBytes = std::size_t{1} << 20;  // text of one row, quoted line ends included
  uint32_t maxCellLines = 100;                     // lines one quoted cell may span
  TextEncoding encoding = TextEncoding::kUtf8;     // of the input; cells come out as UTF-8
};

class CsvReader {
 public:
  enum class Status { kRow, kMalformed, kEnd };

  // Reads from `input`, which stays owned by the caller.
  explicit CsvReader(std::FILE* input, CsvLimits limits = {}) : input_(input), limits_(limits) {}

  void SetSeparator(char separator) { separator_ = separator; }
  char separator() const { return separator_; }
  // Chooses the separator from the first line (before any row is read): of ",", ";", tab and "|",
  // the one found most often outside quotes, a comma when none is found or on a tie with it.
  char SniffSeparator();
  // The number of cells of a whole row (the header's), which lets a line end a quoted cell that
  // was left open before it; 0 (the default) never does.
  void ExpectCells(std::size_t count) { expectedCells_ = count; }

  // Counts `count` more lines as read, for text cut from a longer file after its header.
  void SkipLineNumbers(uint64_t count) { nextLine_ += count; }
  // The input begins inside a file: a byte order mark at its start is text, not skipped.
  void ReadsFromInsideFile() { started_ = true; }
  // Text read before the input's own bytes, as though it were their start.
  void Prepend(std::string text) { prefix_ = std::move(text); }
  // Reads `text` before the input's own bytes as Prepend does, without copying it. Requires:
  // `text` outlives the reading, and nothing is prepended.
  void ReadText(std::string_view text) { borrowed_ = text; }
  // Hands the bytes read from the input but not yet parsed to the caller, who reads on from the
  // input itself; false (nothing handed) when a line is held back for the next row.
  bool TakeUnread(std::string& text);
  // The number of the next physical line to be read (counted from 1).
  uint64_t nextLine() const { return nextLine_; }

  // Reads the next row into `cells`. kMalformed: the row is not valid (problem() says why); its
  // cells are what could be read, and reading goes on with the next row. kEnd: no more rows.
  Status Next(CsvRow& cells);

  // The lines on which the row last returned starts and ends (counted from 1).
  uint64_t line() const { return rowLine_; }
  uint64_t lastLine() const { return rowLastLine_; }
  const std::string& problem() const { return problem_; }
  // Bytes consumed so far.
  uint64_t bytesRead() const { return consumed_; }

 private:
  // The state of a row being parsed, carried over from one line to the next in a quoted cell.
  struct RowState {
    std::string cell;
    bool quoted = false;     // inside a quoted cell
    bool wasQuoted = false;  // the current cell began with a quote and it has been closed
    std::size_t bytes = 0;
    uint64_t line = 0;         // the physical line being parsed
    uint64_t openLine = 0;     // where the open quoted cell began
    std::size_t openCell = 0;  // its number, counted from 1
    std::string problem;
  };

  // The next physical line without its line feed; false at the end of the input. A line longer
  // than the row limit is cut (`cut` set), the rest of it skipped.
  bool ReadLine(std::string_view& line, bool& cut);
  bool Refill();
  // Parses one line into `cells`; returns false when it ends inside a quoted cell.
  bool ParseLine(std::string_view line, RowState& state, CsvRow& cells) const;
  // Whether `line` alone reads as a whole, well-formed row of the expected number of cells.
  bool StartsRow(std::string_view line) const;
  // Converts the cells to UTF-8, or finds the first that is not; false with problem_ set.
  bool CellsInEncoding(CsvRow& cells);

  std::FILE* input_;
  CsvLimits limits_;
  char separator_ = ',';
  std::size_t expectedCells_ = 0;
  std::vector<char> block_;       // made on the first read from the input or the prepended text
  std::string prefix_;            // read before the input (Prepend)
  std::string_view borrowed_;     // read before the input (ReadText), not yet reached
  const char* window_ = nullptr;  // the text being parsed: the block or the borrowed text
  std::size_t prefixRead_ = 0;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  bool started_ = false;
  uint64_t consumed_ = 0;
  uint64_t nextLine_ = 1;  // the number of the next physical line
  std::string lineText_;   // a line that crosses a block boundary
  std::string pending_;    // a line read ahead, handed out by the next ReadLine
  bool hasPending_ = false;
  bool pendingCut_ = false;
  uint64_t rowLine_ = 0;
  uint64_t rowLastLine_ = 0;
  std::string problem_;
};

}  // namespace veltra::tool
