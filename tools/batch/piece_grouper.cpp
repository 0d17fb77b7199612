#include "batch/piece_grouper.h"

namespace veltra::tool {

bool NextRow(CsvReader& reader, const BatchLayout& layout, EpisodeRow& row, std::string& problem) {
  problem.clear();
  const CsvReader::Status status = reader.Next(row.cells);
  if (status == CsvReader::Status::kEnd) return false;
  row.line = reader.line();
  if (status == CsvReader::Status::kMalformed) {
    problem = reader.problem();
  } else if (row.cells.size() != layout.cellCount) {
    problem = "the row has " + std::to_string(row.cells.size()) + " cells where the header has " +
              std::to_string(layout.cellCount);
  }
  return true;
}

void GroupPiece(std::string_view text, uint64_t firstLine, const PieceReading& settings,
                SpellGrouper& grouper, const SpellPlaces* earlier, ChunkResult& result) {
  CsvReader reader(nullptr, settings.limits);
  reader.ReadText(text);
  reader.ReadsFromInsideFile();
  reader.SetSeparator(settings.separator);
  reader.ExpectCells(settings.layout->cellCount);
  reader.SkipLineNumbers(firstLine - 1);
  SpellAssembler assembler(
      *settings.layout, *settings.spells,
      [&](BatchChunk&& chunk) {
        for (const SpellRows& spell : chunk.spells) grouper.Group(spell, result);
      },
      [&](const BatchNote& note) { result.notes.push_back(note); });
  assembler.SetEarlierSpells(earlier);
  std::string problem;
  for (EpisodeRow row; NextRow(reader, *settings.layout, row, problem); row = EpisodeRow()) {
    row.file = settings.file;
    row.ordinal = result.rowsRead++;
    if (problem.empty()) {
      assembler.Add(std::move(row));
      continue;
    }
    const uint64_t line = row.line;
    assembler.Reject(std::move(row), problem);
    result.notes.push_back(
        {settings.file, line, reader.lastLine(), problem + "; the row is not grouped"});
  }
  assembler.Finish();
  result.spells = std::move(assembler.seen());
}

}  // namespace veltra::tool
