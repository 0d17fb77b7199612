#include "batch/row_chunker.h"

#include <algorithm>
#include <string_view>

#include "batch/csv_reader.h"

namespace veltra::tool {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
constexpr std::size_t kPastTargetBytes = std::size_t{4} << 10;

// The line feeds of `text`, counted in runs short enough for a byte to hold each run's count (the
// compiler then compares many bytes at once).
uint64_t LineFeeds(std::string_view text) {
  uint64_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.size(), at + 255);
    unsigned char run = 0;
    for (; at < end; ++at) run = static_cast<unsigned char>(run + (text[at] == '\n'));
    count += run;
  }
  return count;
}

}  // namespace

RowChunker::RowChunker(std::FILE* input, std::string unread, uint64_t firstLine,
                       const RowChunkSettings& settings)
    : input_(input), text_(std::move(unread)), nextLine_(firstLine), settings_(settings) {}

bool RowChunker::ReadMore(std::size_t bytes) {
  if (ended_) return false;
  const std::size_t size = text_.size();
  text_.resize(size + bytes);
  const std::size_t read = std::fread(text_.data() + size, 1, bytes, input_);
  text_.resize(size + read);
  if (read == 0) ended_ = true;
  return read > 0;
}

bool RowChunker::WholeRow(std::string_view line) const {
  return !line.empty() && line != "\r" && line.size() < settings_.maxRowBytes &&
         ReadsAsWholeRow(line, settings_.separator, settings_.cells);
}

bool RowChunker::CutsBetween(std::string_view before, std::string_view after) const {
  if (!WholeRow(before) || !WholeRow(after)) return false;
  if (!settings_.spellIdColumn) return true;
  const std::string first = WholeRowCell(before, settings_.separator, *settings_.spellIdColumn);
  const std::string second = WholeRowCell(after, settings_.separator, *settings_.spellIdColumn);
  return first.empty() || second.empty() || first != second;
}

void RowChunker::HandOut(std::size_t size, TextPiece& piece) {
  piece.firstLine = nextLine_;
  // The piece takes the text read up to the cut; the rest goes on in the piece's former room.
  piece.text.assign(text_, size);
  text_.resize(size);
  text_.swap(piece.text);
  handedOut_ += size;
  nextLine_ += LineFeeds(piece.text);
}

std::size_t RowChunker::LineEnd(std::size_t from) {
  for (;;) {
    const std::size_t end = text_.find('\n', from);
    if (end != std::string::npos) return end;
    from = std::max(from, text_.size());
    if (text_.size() > settings_.maxBytes || !ReadMore(kBlockBytes)) return std::string::npos;
  }
}

RowChunker::Status RowChunker::Next(TextPiece& piece) {
  // Up to the target and a little past it, where the cut is looked for, in one read.
  while (text_.size() < settings_.targetBytes &&
         ReadMore(settings_.targetBytes - text_.size() + kPastTargetBytes)) {
  }
  if (text_.empty()) return Status::kEnd;
  // The line that ends at or after the target size is the first candidate before a cut.
  std::size_t end = LineEnd(std::min(settings_.targetBytes, text_.size()) - 1);
  if (end == std::string::npos) {
    if (text_.size() > settings_.maxBytes) {
      HandOut(text_.size(), piece);
      return Status::kNoCut;
    }
    HandOut(text_.size(), piece);
    return Status::kPiece;
  }
  std::size_t start = end == 0 ? 0 : text_.rfind('\n', end - 1);
  start = start == std::string::npos || end == 0 ? 0 : start + 1;
  for (;;) {
    const std::size_t next = end + 1;
    std::size_t nextEnd = LineEnd(next);
    if (nextEnd == std::string::npos) {
      if (text_.size() > settings_.maxBytes) {
        HandOut(text_.size(), piece);
        return Status::kNoCut;
      }
      // The last line of the input, without a line feed.
      nextEnd = text_.size();
      if (next == nextEnd || !CutsBetween(std::string_view(text_).substr(start, end - start),
                                          std::string_view(text_).substr(next))) {
        HandOut(text_.size(), piece);
        return Status::kPiece;
      }
    } else if (!CutsBetween(std::string_view(text_).substr(start, end - start),
                            std::string_view(text_).substr(next, nextEnd - next))) {
      start = next;
      end = nextEnd;
      continue;
    }
    HandOut(next, piece);
    return Status::kPiece;
  }
}

}  // namespace veltra::tool
