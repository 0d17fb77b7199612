// Reads a piece of an activity CSV file with the batch's own reader, for hosts that cut one large
// file into pieces and group them apart (on several machines): where the header ends, the first
// place after a point where a spell starts (cutting there leaves every spell whole), and what a
// piece holds (its lines, its rows, its SpellIds), so that the pieces can number their lines and
// spells as the whole file does and a SpellId found in two pieces can be told. Also a stream over
// text in memory, for the engine to read and write. Keeps no state; safe on any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_reader.h"

namespace veltra::tool {

struct PieceSettings {
  std::string_view header;  // the file's header row; empty: the text begins with it
  char separator = 0;       // 0: found in the header
  bool midLine = false;  // the text may begin inside a line: up to its first line feed is skipped
  bool atEnd = false;    // the text ends where the file ends, so its last row is whole
  CsvLimits limits;
};

struct PieceScan {
  std::size_t headerSize = 0;  // the header's end, when the text begins with it
  std::size_t start = 0;       // where the rows begin
  int64_t cut = -1;            // the first place after the first row where a spell starts; -1: none
  uint64_t lines = 0;          // line feeds from `start` on
  uint64_t rows = 0;           // whole rows of the header's width
  std::vector<uint64_t> spellHashes;  // each distinct non-blank SpellId, in order of first row
  std::vector<uint64_t> spellLines;   // the line of its first row (the line at `start` is 1)
};

// Reads `text` (a text without a header row holds nothing); false when memory ran out.
bool ScanPiece(std::string_view text, const PieceSettings& settings, PieceScan& scan);

// The hash of a SpellId: FNV-1a of its bytes, the same on every machine.
uint64_t SpellIdHash(std::string_view spellId);

// A read-only stream over text in memory (the text must outlive it); null `file` when it could not
// be made.
class TextStream {
 public:
  explicit TextStream(std::string_view text);
  ~TextStream();
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  std::FILE* file() const { return file_; }

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace veltra::tool
