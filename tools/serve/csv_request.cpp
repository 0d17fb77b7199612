#include "serve/csv_request.h"

#include <cstdio>
#include <memory>

#include "batch/csv_reader.h"
#include "batch/layout.h"
#include "batch/schema.h"
#include "batch/spell_grouper.h"
#include "batch/spells.h"

namespace veltra::serve {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string Line(uint64_t line) { return "line " + std::to_string(line); }

}  // namespace

bool RequestFromCsv(const tool::Plugin& plugin, std::string_view schema, std::string_view method,
                    std::string_view text, std::size_t maxRows, CsvRequest& result,
                    std::string& error) {
  tool::MethodSchema methodSchema;
  if (!tool::ReadMethodSchema(schema, method, methodSchema, error)) return false;
  if (text.empty()) {
    error = "the text is empty: paste a header row and the row of an episode";
    return false;
  }
  // fmemopen reads the text in place; the reader only reads.
  std::unique_ptr<std::FILE, FileCloser> input(
      fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
  if (input == nullptr) {
    error = "the text cannot be read";
    return false;
  }
  tool::CsvReader reader(input.get());
  reader.SniffSeparator();
  tool::CsvRow header;
  if (reader.Next(header) == tool::CsvReader::Status::kEnd || !reader.problem().empty()) {
    error = Line(reader.line()) + " (header): " +
            (reader.problem().empty() ? "no header row" : reader.problem());
    return false;
  }
  reader.ExpectCells(header.size());
  const tool::BatchLayout layout = tool::BuildLayout(header, methodSchema, result.notes);
  tool::SpellRows spell;
  for (tool::EpisodeRow row;;) {
    const tool::CsvReader::Status status = reader.Next(row.cells);
    if (status == tool::CsvReader::Status::kEnd) break;
    row.line = reader.line();
    if (status == tool::CsvReader::Status::kMalformed) {
      error = Line(row.line) + ": " + reader.problem();
      return false;
    }
    if (row.cells.size() != layout.cellCount) {
      error = Line(row.line) + ": the row has " + std::to_string(row.cells.size()) +
              " cells where the header has " + std::to_string(layout.cellCount);
      return false;
    }
    const std::string spellId =
        layout.spellIdColumn ? row.cells[*layout.spellIdColumn] : std::string();
    if (spell.rows.empty()) {
      spell.spellId = spellId;
    } else if (spellId != spell.spellId) {
      error = Line(row.line) + ": SpellId \"" + spellId + "\" is another spell than \"" +
              spell.spellId + "\" on " + Line(spell.rows.front().line) +
              ": paste the rows of one spell";
      return false;
    }
    if (spell.rows.size() == maxRows) {
      error = Line(row.line) + ": more than " + std::to_string(maxRows) + " rows: the method " +
              std::string(method) + " takes at most " + std::to_string(maxRows) + " episodes";
      return false;
    }
    spell.rows.push_back(std::move(row));
    row = tool::EpisodeRow();
  }
  if (spell.rows.empty()) {
    error = "the text holds a header but no row: paste the row of an episode under it";
    return false;
  }
  const tool::GroupingSet set(plugin);
  tool::SpellGrouper grouper(set, methodSchema, layout, tool::GrouperSettings{});
  result.request = grouper.BuildRequest(spell);
  return true;
}

}  // namespace veltra::serve
