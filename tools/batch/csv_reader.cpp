#include "batch/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace veltra::tool {
namespace {

std::string Lines(uint32_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

std::string Hex(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

std::string Size(std::size_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool CsvReader::Refill() {
  constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
  position_ = 0;
  if (!borrowed_.empty()) {
    window_ = borrowed_.data();
    filled_ = borrowed_.size();
    borrowed_ = {};
    return true;
  }
  if (prefixRead_ == prefix_.size() && (ended_ || input_ == nullptr)) {
    filled_ = 0;
    ended_ = true;
    return false;
  }
  if (block_.empty()) block_.resize(kBlockBytes);
  window_ = block_.data();
  if (prefixRead_ < prefix_.size()) {
    filled_ = std::min(block_.size(), prefix_.size() - prefixRead_);
    std::memcpy(block_.data(), prefix_.data() + prefixRead_, filled_);
    prefixRead_ += filled_;
    if (prefixRead_ == prefix_.size()) {
      std::string().swap(prefix_);
      prefixRead_ = 0;
    }
    return true;
  }
  filled_ = ended_ || input_ == nullptr ? 0 : std::fread(block_.data(), 1, block_.size(), input_);
  if (filled_ == 0) ended_ = true;
  return filled_ > 0;
}

bool CsvReader::ReadLine(std::string_view& line, bool& cut) {
  if (hasPending_) {
    hasPending_ = false;
    ++nextLine_;
    line = pending_;
    cut = pendingCut_;
    return true;
  }
  if (!started_) {
    started_ = true;
    if (Refill() && filled_ >= 3 && std::memcmp(window_, "\xEF\xBB\xBF", 3) == 0) {
      position_ = 3;
      consumed_ = 3;
    }
  }
  cut = false;
  lineText_.clear();
  bool crossed = false;  // the line is gathered in lineText_
  for (;;) {
    if (position_ == filled_ && !Refill()) {
      if (!crossed) return false;
      break;
    }
    const char* start = window_ + position_;
    const std::size_t available = filled_ - position_;
    const void* found = std::memchr(start, '\n', available);
    const std::size_t length =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : available;
    const std::size_t step = found ? length + 1 : length;
    position_ += step;
    consumed_ += step;
    if (!crossed && found) {
      line = std::string_view(start, length);
      if (line.size() > limits_.maxRowBytes) {
        line = line.substr(0, limits_.maxRowBytes);
        cut = true;
      }
      ++nextLine_;
      return true;
    }
    crossed = true;
    const std::size_t room = limits_.maxRowBytes - lineText_.size();
    if (length > room) cut = true;
    lineText_.append(start, length < room ? length : room);
    if (found) break;
  }
  line = lineText_;
  ++nextLine_;
  return true;
}

char CsvReader::SniffSeparator() {
  std::string_view line;
  bool cut = false;
  while (ReadLine(line, cut) && (line.empty() || line == "\r")) {
  }
  if (line.empty()) return separator_;
  pending_.assign(line);
  pendingCut_ = cut;
  hasPending_ = true;
  --nextLine_;
  constexpr std::array<char, 4> kCandidates = {',', ';', '\t', '|'};
  std::array<std::size_t, 4> counts{};
  bool quoted = false;
  for (char c : pending_) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t i = 0; i < kCandidates.size(); ++i) counts[i] += c == kCandidates[i];
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < kCandidates.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  separator_ = kCandidates[best];
  return separator_;
}

bool CsvReader::ParseLine(std::string_view line, RowState& state, CsvRow& cells) const {
  const std::size_t size = line.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = line[i];
    if (state.quoted) {
      if (c != '"') {
        state.cell.push_back(c);
      } else if (i + 1 < size && line[i + 1] == '"') {
        state.cell.push_back('"');
        ++i;
      } else {
        state.quoted = false;
        state.wasQuoted = true;
      }
      continue;
    }
    if (c == separator_) {
      cells.push_back(std::move(state.cell));
      state.cell.clear();
      state.wasQuoted = false;
      continue;
    }
    if (c == '\r' && i + 1 == size) continue;
    if (c == '"' && state.cell.empty() && !state.wasQuoted) {
      state.quoted = true;
      state.openLine = state.line;
      state.openCell = cells.size() + 1;
      continue;
    }
    if (state.wasQuoted && state.problem.empty()) {
      state.problem = "text follows the closing quote of cell " + std::to_string(cells.size() + 1);
    }
    // The rest of an unquoted cell up to the next separator, in one step.
    std::size_t end = i + 1;
    if (!state.wasQuoted) {
      const void* next = std::memchr(line.data() + end, separator_, size - end);
      end = next ? static_cast<std::size_t>(static_cast<const char*>(next) - line.data()) : size;
      if (end == size && end > i + 1 && line[end - 1] == '\r') --end;
    }
    state.cell.append(line.data() + i, end - i);
    i = end - 1;
  }
  if (state.quoted) return false;
  cells.push_back(std::move(state.cell));
  state.cell.clear();
  return true;
}

bool ReadsAsWholeRow(std::string_view line, char separator, std::size_t expected) {
  if (expected == 0) return false;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Strict RFC 4180: a quote only opens a cell, is doubled inside it, or closes it before a
  // separator. The rest of a broken-off quoted cell ('lines",B,2') fails this test.
  std::size_t cells = 1;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == separator) {
      ++cells;
    } else if (line[i] == '"') {
      const bool cellStart = i == 0 || line[i - 1] == separator;
      if (!cellStart) return false;
      for (++i;; ++i) {
        if (i >= line.size()) return false;
        if (line[i] != '"') continue;
        if (i + 1 < line.size() && line[i + 1] == '"') {
          ++i;
          continue;
        }
        break;
      }
      if (i + 1 < line.size() && line[i + 1] != separator) return false;
    }
  }
  return cells == expected;
}

std::string WholeRowCell(std::string_view line, char separator, std::size_t column) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::size_t i = 0;
  for (std::size_t skipped = 0; skipped < column && i < line.size(); ++i) {
    if (line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') continue;
        if (i + 1 < line.size() && line[i + 1] == '"') {
          ++i;
          continue;
        }
        break;
      }
    } else if (line[i] == separator) {
      ++skipped;
    }
  }
  std::string cell;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size(); ++i) {
      if (line[i] == '"') {
        if (i + 1 >= line.size() || line[i + 1] != '"') break;
        ++i;
      }
      cell.push_back(line[i]);
    }
    return cell;
  }
  const std::size_t end = std::min(line.find(separator, i), line.size());
  cell.assign(line.substr(i, end - i));
  return cell;
}

bool CsvReader::StartsRow(std::string_view line) const {
  return ReadsAsWholeRow(line, separator_, expectedCells_);
}

bool CsvReader::TakeUnread(std::string& text) {
  if (hasPending_) return false;
  if (position_ < filled_) text.append(window_ + position_, filled_ - position_);
  position_ = filled_;
  text.append(borrowed_);
  borrowed_ = {};
  text.append(prefix_, prefixRead_);
  std::string().swap(prefix_);
  prefixRead_ = 0;
  return true;
}

CsvReader::Status CsvReader::Next(CsvRow& cells) {
  cells.clear();
  problem_.clear();
  std::string_view line;
  bool cut = false;
  do {
    if (!ReadLine(line, cut)) return Status::kEnd;
  } while (line.empty() || line == "\r");
  rowLine_ = nextLine_ - 1;
  rowLastLine_ = rowLine_;
  cells.reserve(expectedCells_);
  RowState state;
  state.line = rowLine_;
  bool ascii = true;  // every line of the row: then every cell is UTF-8 as it stands
  for (;;) {
    ascii = ascii && IsAscii(line);
    state.bytes += line.size() + 1;
    if (cut || state.bytes > limits_.maxRowBytes) {
      problem_ =
          "the row is longer than the limit of " + Size(limits_.maxRowBytes) + " (--max-row-bytes)";
      if (!ParseLine(line, state, cells)) cells.push_back(std::move(state.cell));
      return Status::kMalformed;
    }
    if (ParseLine(line, state, cells)) break;
    const uint64_t spanned = rowLastLine_ - state.openLine + 1;
    std::string opened = "a quoted cell (cell " + std::to_string(state.openCell) +
                         ") opened on line " + std::to_string(state.openLine);
    if (spanned >= limits_.maxCellLines) {
      problem_ = opened + " is not closed within " + Lines(limits_.maxCellLines);
      cells.push_back(std::move(state.cell));
      return Status::kMalformed;
    }
    if (!ReadLine(line, cut)) {
      problem_ = opened + " is not closed before the end of the input";
      cells.push_back(std::move(state.cell));
      return Status::kMalformed;
    }
    if (!cut && StartsRow(line)) {
      pending_.assign(line);
      pendingCut_ = false;
      hasPending_ = true;
      --nextLine_;
      problem_ = opened + " is not closed before line " + std::to_string(nextLine_) +
                 ", which starts a row of its own";
      cells.push_back(std::move(state.cell));
      return Status::kMalformed;
    }
    rowLastLine_ = nextLine_ - 1;
    state.line = rowLastLine_;
    state.cell.push_back('\n');
  }
  problem_ = std::move(state.problem);
  if (!problem_.empty()) return Status::kMalformed;
  return ascii || CellsInEncoding(cells) ? Status::kRow : Status::kMalformed;
}

bool CsvReader::CellsInEncoding(CsvRow& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (limits_.encoding == TextEncoding::kWindows1252) {
      Windows1252ToUtf8(cells[i]);
      continue;
    }
    const std::size_t bad = FirstInvalidUtf8(cells[i]);
    if (bad == std::string_view::npos) continue;
    problem_ = "cell " + std::to_string(i + 1) + " is not UTF-8 text (byte " +
               Hex(static_cast<unsigned char>(cells[i][bad])) + " at its byte " +
               std::to_string(bad + 1) +
               "); if the file is Windows-1252, give --encoding windows-1252";
    return false;
  }
  return true;
}

}  // namespace veltra::tool
