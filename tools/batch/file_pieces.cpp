#include "batch/file_pieces.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "batch/layout.h"

namespace veltra::tool {
namespace {

// The header's cells, its SpellId column and separator, read as RunBatch reads them.
struct HeaderInfo {
  CsvRow cells;
  char separator = ',';
  std::optional<std::size_t> spellIdColumn;
};

void ReadHeaderInfo(CsvReader& reader, char separator, HeaderInfo& header) {
  if (separator != 0) {
    reader.SetSeparator(separator);
  } else {
    reader.SniffSeparator();
  }
  header.separator = reader.separator();
  reader.Next(header.cells);
  std::vector<std::string> notes;
  header.spellIdColumn = BuildLayout(header.cells, MethodSchema(), notes).spellIdColumn;
}

// Reads the rows of the piece, from `start` on, with `reader`: its bytes and lines count from
// `base` and the line `lineBase` of the text.
void ScanRows(std::string_view text, const PieceSettings& settings, const HeaderInfo& header,
              CsvReader& reader, std::size_t base, uint64_t lineBase, PieceScan& scan) {
  reader.ExpectCells(header.cells.size());
  std::vector<std::pair<uint64_t, uint64_t>> runs;  // (hash, line) where each SpellId's run starts
  bool previousWhole = false;
  bool first = true;
  std::string previousId;
  uint64_t previousEnd = 0;
  for (CsvRow cells;;) {
    const CsvReader::Status status = reader.Next(cells);
    if (status == CsvReader::Status::kEnd) break;
    const uint64_t end = base + reader.bytesRead();
    // Without the end of the file, a row that runs to the end of the text may be cut short.
    const bool cutShort = !settings.atEnd && end >= text.size() && text.back() != '\n';
    if (cutShort) break;
    const bool whole = status == CsvReader::Status::kRow && cells.size() == header.cells.size();
    std::string_view id =
        whole && header.spellIdColumn ? std::string_view(cells[*header.spellIdColumn]) : "";
    if (whole) {
      ++scan.rows;
      const bool startsSpell =
          !header.spellIdColumn || id.empty() || previousId.empty() || id != previousId;
      if (scan.cut < 0 && !first && previousWhole && startsSpell) {
        scan.cut = static_cast<int64_t>(previousEnd);
      }
      if (!id.empty() && (!previousWhole || id != previousId)) {
        runs.emplace_back(SpellIdHash(id), reader.line() - lineBase);
      }
    }
    previousWhole = whole;
    previousId.assign(id);
    previousEnd = end;
    first = false;
  }
  // Each SpellId once, at its first row, in the order of those rows.
  std::sort(runs.begin(), runs.end());
  runs.erase(std::unique(runs.begin(), runs.end(),
                         [](const auto& a, const auto& b) { return a.first == b.first; }),
             runs.end());
  std::sort(runs.begin(), runs.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [hash, line] : runs) {
    scan.spellHashes.push_back(hash);
    scan.spellLines.push_back(line);
  }
}

}  // namespace

uint64_t SpellIdHash(std::string_view spellId) {
  uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : spellId) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

TextStream::TextStream(std::string_view text) {
  static char empty[1];
  char* data = text.empty() ? empty : const_cast<char*>(text.data());  // opened for reading only
  file_ = fmemopen(data, text.size(), "r");
}

TextStream::~TextStream() {
  if (file_ != nullptr) std::fclose(file_);
}

bool ScanPiece(std::string_view text, const PieceSettings& settings, PieceScan& scan) {
  scan = PieceScan();
  HeaderInfo header;
  const bool headerInText = settings.header.empty();
  if (!headerInText) {
    TextStream headerStream(settings.header);
    if (headerStream.file() == nullptr) return false;
    CsvReader headerReader(headerStream.file(), settings.limits);
    ReadHeaderInfo(headerReader, settings.separator, header);
    const void* feed = settings.midLine ? std::memchr(text.data(), '\n', text.size()) : nullptr;
    if (settings.midLine) {
      scan.start = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1
                        : text.size();
    }
  }
  TextStream stream(text.substr(scan.start));
  if (stream.file() == nullptr) return false;
  CsvReader reader(stream.file(), settings.limits);
  if (headerInText) {
    ReadHeaderInfo(reader, settings.separator, header);
    scan.headerSize = scan.start = static_cast<std::size_t>(reader.bytesRead());
  } else {
    reader.SetSeparator(header.separator);
  }
  if (header.cells.empty()) return true;
  const auto start = text.begin() + static_cast<std::ptrdiff_t>(scan.start);
  scan.lines = static_cast<uint64_t>(std::count(start, text.end(), '\n'));
  const auto lineBase =
      headerInText ? static_cast<uint64_t>(std::count(text.begin(), start, '\n')) : 0;
  ScanRows(text, settings, header, reader, headerInText ? 0 : scan.start, lineBase, scan);
  return true;
}

}  // namespace veltra::tool
