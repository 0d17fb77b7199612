// Cuts the rows of one CSV input into pieces of text that several threads can read apart. A piece
// ends where a line ends; the next begins with a line that reads on its own as a whole row (see
// ReadsAsWholeRow) right after another such line, the two of different "SpellId"s (or one of them
// blank). Every row and every spell therefore lies whole in one piece, and a piece read on its own,
// its lines numbered from its first line, yields the rows, lines and spells that the whole input
// yields there. A piece holds about `targetBytes`; where no such place is found within `maxBytes`,
// all the text read and not yet handed out is handed back and the caller reads on from there row by
// row. Reads the input in blocks; used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace veltra::tool {

struct RowChunkSettings {
  char separator = ',';
  std::size_t cells = 0;                     // of the header
  std::optional<std::size_t> spellIdColumn;  // none: every row is a spell of its own
  std::size_t maxRowBytes = std::size_t{1} << 20;
  std::size_t targetBytes = std::size_t{256} << 10;
  std::size_t maxBytes = std::size_t{16} << 20;
};

struct TextPiece {
  std::string text;
  uint64_t firstLine = 0;  // the number of its first line in the input
};

class RowChunker {
 public:
  enum class Status { kPiece, kEnd, kNoCut };

  // Reads `input` (the caller's) after `unread`, text already read from it whose first line is
  // line `firstLine`.
  RowChunker(std::FILE* input, std::string unread, uint64_t firstLine,
             const RowChunkSettings& settings);

  // kPiece: `piece` is the next piece. kEnd: the input is read to its end. kNoCut: `piece` holds
  // the text read and not handed out, and the caller reads on from the input itself.
  // `piece.text` keeps its room when it has enough.
  Status Next(TextPiece& piece);

  // The size the pieces from now on aim at (at least 1).
  void SetTargetBytes(std::size_t bytes) { settings_.targetBytes = bytes > 0 ? bytes : 1; }
  // The bytes of the pieces handed out so far.
  uint64_t handedOut() const { return handedOut_; }

 private:
  // Reads up to `bytes` more onto the text; false at the end of the input.
  bool ReadMore(std::size_t bytes);
  // The first line feed at or after `from`, reading on while there is none and the text is not
  // past `maxBytes`; npos when there is none.
  std::size_t LineEnd(std::size_t from);
  // Whether a piece may end between the line `before` and the line `after` it.
  bool CutsBetween(std::string_view before, std::string_view after) const;
  bool WholeRow(std::string_view line) const;
  void HandOut(std::size_t size, TextPiece& piece);

  std::FILE* input_;
  std::string text_;
  uint64_t nextLine_;
  RowChunkSettings settings_;
  bool ended_ = false;
  uint64_t handedOut_ = 0;
};

}  // namespace veltra::tool
