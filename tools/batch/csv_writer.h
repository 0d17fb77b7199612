// Appends comma-separated rows to a text (RFC 4180): a cell is quoted, with its quotes doubled,
// when it holds a comma, a quote, a CR or an LF; rows end with LF.
#pragma once

#include <string>
#include <string_view>

namespace veltra::tool {

class CsvRowWriter {
 public:
  explicit CsvRowWriter(std::string& out) : out_(out) {}

  void Cell(std::string_view text);
  // Cells written before by another writer (one or more, without the line feed).
  void Cells(std::string_view written);
  void EndRow();

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace veltra::tool
