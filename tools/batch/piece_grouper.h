// Reads rows for the batch and groups a piece of an input on its own (a piece from RowChunker):
// its rows read with the input's separator and limits, its spells assembled and grouped, its
// notes and the spells it began kept in the result in the order they arose. Given the spells of
// the text before the piece, the result is the one the whole input gives for these rows; without
// them, a spell that came before the piece is not told as coming back, and the caller, who knows
// the earlier spells, reads the piece again with them. Safe on any thread with its own grouper.
#pragma once

#include <string>
#include <string_view>

#include "batch/csv_reader.h"
#include "batch/layout.h"
#include "batch/spell_grouper.h"
#include "batch/spells.h"

namespace veltra::tool {

// Reads the next row into `row` (its cells and lines); false at the end. `problem` says why the
// row cannot be grouped (it could not be read, or it has the wrong number of cells), or is empty.
bool NextRow(CsvReader& reader, const BatchLayout& layout, EpisodeRow& row, std::string& problem);

struct PieceReading {
  const BatchLayout* layout = nullptr;
  const SpellSettings* spells = nullptr;
  CsvLimits limits;
  char separator = ',';
  uint32_t file = 0;  // the input's number, as rows and notes carry it
};

// Groups `text`, whose first line is line `firstLine` of the input, into `result`; `earlier`
// (null: not known) holds the spells of the input before it.
void GroupPiece(std::string_view text, uint64_t firstLine, const PieceReading& settings,
                SpellGrouper& grouper, const SpellPlaces* earlier, ChunkResult& result);

}  // namespace veltra::tool
