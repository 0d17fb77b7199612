// Turns the rows of an activity CSV into spells and hands them on in chunks of bounded size, in
// input order. Rows with the same non-blank "SpellId" form one spell, sent whole whatever the
// method's published episode limit (the method decides; a spell past that limit draws one note).
// A row whose "SpellId" is blank is a spell of its own, and without that column every row is a
// spell of its own, numbered from 1.
//
// Sorted input (SpellAssembler): the rows of a spell must be adjacent. A "SpellId" that comes
// back after other rows is remembered (a 64-bit hash and the line of each spell, about 32 bytes a
// spell) and its later rows are rejected, with a note naming both places. Unsorted input
// (UnsortedSpells): every row is held until the end, then the spells are handed on in the order
// of their first row; the rows held are bounded by a byte figure.
//
// A spell of more rows than `maxSpellRows` is rejected whole, in pieces, so that one endless
// spell cannot fill memory. Rejected rows travel in the chunks like spells, marked with why, so
// that every row comes out, in order, as output rows or as rejected rows.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/csv_reader.h"
#include "batch/layout.h"

namespace veltra::tool {

struct EpisodeRow {
  uint64_t line = 0;     // where the row starts in its file, counted from 1
  uint32_t file = 0;     // which input file, counted from 0
  uint64_t ordinal = 0;  // the row's place among all rows read, counted from 0
  CsvRow cells;
};

struct SpellRows {
  std::string spellId;
  std::vector<EpisodeRow> rows;
  std::string rejection;  // not empty: the rows are not grouped, for this reason
};

// Spells to group, or (`text` not empty) a piece of the input still to be read, whose first line
// is line `firstLine`.
struct BatchChunk {
  std::vector<SpellRows> spells;
  uint64_t rowCount = 0;
  std::string text;
  uint64_t firstLine = 0;
};

// A message about some rows, with where they are.
struct BatchNote {
  uint32_t file = 0;
  uint64_t line = 0;
  uint64_t lastLine = 0;  // equal to `line` for one row
  std::string text;
};

struct SpellSettings {
  std::string method;
  int32_t maxEpisodes = 1;  // the method's published limit: only noted
  std::size_t maxSpellRows = 10000;
  std::size_t chunkRows = 256;
  uint64_t spellsBefore = 0;  // numbers spells (without a SpellId column) after this many
};

// Where a spell's rows are.
struct SpellPlace {
  uint32_t file = 0;
  uint64_t firstLine = 0;
  uint64_t lastLine = 0;
};

// The spells seen, by the hash of their "SpellId".
using SeenSpells = boost::unordered_flat_map<uint64_t, SpellPlace>;

class SpellPlaces;

class SpellAssembler {
 public:
  using Submit = std::function<void(BatchChunk&&)>;
  using Note = std::function<void(const BatchNote&)>;

  SpellAssembler(const BatchLayout& layout, SpellSettings settings, Submit submit, Note note);

  void Add(EpisodeRow&& row);
  // A row that cannot be grouped (it could not be read, or has the wrong number of cells).
  void Reject(EpisodeRow&& row, std::string reason);
  // Hands on what is left.
  void Finish();

  // The spells of the text before the rows given here (not copied: it must outlive the
  // assembler); a spell of those that comes again here is rejected as coming back.
  void SetEarlierSpells(const SpellPlaces* earlier) { earlierSpells_ = earlier; }
  // The spells begun here that were not rejected as coming back, with their places.
  SeenSpells& seen() { return seen_; }

 private:
  using Place = SpellPlace;

  void StartSpell(EpisodeRow& row, std::string spellId);
  void EndSpell();
  // The one note about the spell that ends: it came back, or passed a limit.
  void NoteSpell();
  void MoveSpellToChunk();
  void FlushChunk();

  const BatchLayout& layout_;
  SpellSettings settings_;
  Submit submit_;
  Note note_;

  uint64_t spellNumber_ = 0;
  bool inSpell_ = false;
  SpellRows spell_;
  uint64_t spellRowCount_ = 0;  // rows of the current spell, pieces already passed on included
  Place spellPlace_;
  Place earlier_;  // where a spell that came back was seen first
  bool comesBack_ = false;
  SeenSpells seen_;
  const SpellPlaces* earlierSpells_ = nullptr;
  BatchChunk chunk_;
};

// Holds every row until Finish, then hands the spells on in the order of their first rows.
class UnsortedSpells {
 public:
  UnsortedSpells(const BatchLayout& layout, SpellSettings settings, uint64_t maxBytes,
                 SpellAssembler::Submit submit, SpellAssembler::Note note);

  // False when the rows held pass the byte figure: the row is not kept and the run cannot go on.
  bool Add(EpisodeRow&& row);
  void Reject(EpisodeRow&& row, std::string reason);
  void Finish();

  // What a row is counted as holding: its cells' text and a fixed cost per cell and per row.
  static uint64_t BytesOf(const CsvRow& cells);

 private:
  const BatchLayout& layout_;
  SpellSettings settings_;
  uint64_t maxBytes_;
  SpellAssembler::Submit submit_;
  SpellAssembler::Note note_;
  uint64_t bytes_ = 0;
  std::vector<SpellRows> spells_;                           // in the order of their first row
  std::unordered_map<std::string, std::size_t> bySpellId_;  // non-blank ids only
};

}  // namespace veltra::tool
