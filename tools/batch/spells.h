// Turns the rows of an activity CSV into spells and hands them on in chunks of bounded size.
// Consecutive rows with the same "SpellId" form one spell; a row whose "SpellId" is blank is a
// spell of its own, and without that column every row is a spell of its own, numbered from 1. A spell with more rows than the method takes is not grouped:
// its rows are passed on marked as refused (in several pieces when it is long, so memory stays
// bounded) and one message names its lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "batch/layout.h"
#include "batch/csv_reader.h"

namespace veltra::tool {

struct EpisodeRow {
  uint64_t line = 0;
  CsvRow cells;
};

struct SpellRows {
  std::string spellId;
  std::vector<EpisodeRow> rows;
  bool refused = false;  // longer than the method's maximum: not grouped
};

struct BatchChunk {
  std::vector<SpellRows> spells;
  uint64_t rowCount = 0;
};

class SpellAssembler {
 public:
  using Submit = std::function<void(BatchChunk&&)>;
  using Note = std::function<void(const std::string&)>;

  SpellAssembler(const BatchLayout& layout, const std::string& method, int32_t maxEpisodes,
                 std::size_t chunkRows, Submit submit, Note note);

  void Add(uint64_t line, CsvRow&& cells);
  // Hands on what is left.
  void Finish();

 private:
  void EndSpell();
  void FlushChunk();
  void MoveSpellToChunk();

  const BatchLayout& layout_;
  std::string method_;
  std::size_t maxEpisodes_;
  std::size_t chunkRows_;
  Submit submit_;
  Note note_;

  uint64_t spellNumber_ = 0;
  bool inSpell_ = false;
  SpellRows spell_;
  uint64_t spellRowCount_ = 0;  // rows of the current spell, pieces already passed on included
  uint64_t spellFirstLine_ = 0;
  uint64_t spellLastLine_ = 0;
  BatchChunk chunk_;
};

}  // namespace veltra::tool
