#include "batch/csv_writer.h"

namespace veltra::tool {

void CsvRowWriter::Cell(std::string_view text) {
  if (!first_) out_.push_back(',');
  first_ = false;
  bool plain = true;
  for (char c : text) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
  if (plain) {
    out_.append(text);
    return;
  }
  out_.push_back('"');
  for (char c : text) {
    if (c == '"') out_.push_back('"');
    out_.push_back(c);
  }
  out_.push_back('"');
}

void CsvRowWriter::Cells(std::string_view written) {
  if (!first_) out_.push_back(',');
  first_ = false;
  out_.append(written);
}

void CsvRowWriter::EndRow() {
  out_.push_back('\n');
  first_ = true;
}

}  // namespace veltra::tool
