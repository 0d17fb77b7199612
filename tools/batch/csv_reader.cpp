#include "batch/csv_reader.h"

namespace veltra::tool {

bool CsvReader::Refill() {
  position_ = 0;
  filled_ = std::fread(block_.data(), 1, block_.size(), input_);
  return filled_ > 0;
}

int CsvReader::Peek() {
  if (position_ == filled_ && !Refill()) return -1;
  return static_cast<unsigned char>(block_[position_]);
}

int CsvReader::Get() {
  int c = Peek();
  if (c < 0) return c;
  ++position_;
  ++consumed_;
  if (c == '\n') ++currentLine_;
  return c;
}

CsvReader::Status CsvReader::Next(CsvRow& cells) {
  cells.clear();
  problem_.clear();
  if (!started_) {
    started_ = true;
    if (Peek() == 0xEF && filled_ - position_ >= 3 && block_[position_ + 1] == '\xBB' &&
        block_[position_ + 2] == '\xBF') {
      position_ += 3;
      consumed_ += 3;
    }
  }
  // Skip empty lines: a row holds at least one character.
  for (int c = Peek(); c == '\n' || c == '\r'; c = Peek()) Get();
  if (Peek() < 0) return Status::kEnd;
  rowLine_ = currentLine_;

  std::string cell;
  bool quoted = false;     // inside a quoted cell
  bool wasQuoted = false;  // the current cell began with a quote and it has been closed
  for (;;) {
    int c = Get();
    if (quoted) {
      if (c < 0) {
        problem_ = "a quoted cell is not closed before the end of the input";
        cells.push_back(std::move(cell));
        return Status::kMalformed;
      }
      if (c == '"') {
        if (Peek() == '"') {
          Get();
          cell.push_back('"');
        } else {
          quoted = false;
          wasQuoted = true;
        }
      } else {
        cell.push_back(static_cast<char>(c));
      }
      continue;
    }
    if (c < 0 || c == '\n' || c == ',') {
      cells.push_back(std::move(cell));
      cell.clear();
      wasQuoted = false;
      if (c != ',') return problem_.empty() ? Status::kRow : Status::kMalformed;
      continue;
    }
    if (c == '\r' && (Peek() == '\n' || Peek() < 0)) continue;
    if (c == '"' && cell.empty() && !wasQuoted) {
      quoted = true;
      continue;
    }
    if (wasQuoted && problem_.empty()) {
      problem_ = "text follows the closing quote of cell " + std::to_string(cells.size() + 1);
    }
    cell.push_back(static_cast<char>(c));
  }
}

}  // namespace veltra::tool
