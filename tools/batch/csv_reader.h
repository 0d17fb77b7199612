// Reads comma-separated text (RFC 4180: quoted cells with "" for a quote, cells that span lines,
// CR LF or LF line ends) one row at a time from a stream, in fixed-size blocks, so input of any
// size is read in bounded memory. A UTF-8 byte order mark at the very start is skipped, and lines
// that are completely empty are skipped (they hold no row). Cells are bytes, kept exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace veltra::tool {

using CsvRow = std::vector<std::string>;

class CsvReader {
 public:
  enum class Status { kRow, kMalformed, kEnd };

  // Reads from `input`, which stays owned by the caller.
  explicit CsvReader(std::FILE* input) : input_(input) {}

  // Reads the next row into `cells`. kMalformed: the row was read to its end but is not valid
  // CSV (problem() says why); reading may go on with the next row. kEnd: no more rows.
  Status Next(CsvRow& cells);

  // The line on which the row last returned starts (counted from 1).
  uint64_t line() const { return rowLine_; }
  const std::string& problem() const { return problem_; }
  // Bytes consumed so far.
  uint64_t bytesRead() const { return consumed_; }

 private:
  // The next byte, or -1 at the end of the input.
  int Get();
  int Peek();
  bool Refill();

  std::FILE* input_;
  std::vector<char> block_ = std::vector<char>(1 << 16);
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  uint64_t consumed_ = 0;
  uint64_t currentLine_ = 1;
  uint64_t rowLine_ = 0;
  bool started_ = false;
  std::string problem_;
};

}  // namespace veltra::tool
