// How the columns of an activity CSV map onto a method's input items, built once from the header
// row: the "SpellId" column, single-valued items (one column each), multi-valued items (numbered
// columns NAME_1, NAME_2, ... taken in number order, or one column NAME whose values are separated
// by ";"), and every other column, carried to the output unchanged. Also writes the output header
// and the header of the errors file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "batch/csv_reader.h"
#include "batch/csv_writer.h"
#include "batch/schema.h"

namespace veltra::tool {

struct ItemColumns {
  std::string name;
  bool multiValued = false;
  bool joined = false;               // multi-valued, in one column separated by ";"
  std::vector<std::size_t> columns;  // single-valued or joined: one; numbered: in number order
};

struct BatchLayout {
  std::size_t cellCount = 0;
  std::optional<std::size_t> spellIdColumn;
  std::optional<std::size_t> idColumn;
  std::vector<ItemColumns> items;    // in the order their first column appears
  std::vector<std::size_t> carried;  // in input order
  CsvRow header;

  void WriteOutputHeader(CsvRowWriter& out, const MethodSchema& schema) const;
};

// Builds the layout of `header` for `schema`. Each entry of `notes` is one warning about the
// header, which a strict run refuses: a column that is neither an input item of the method, nor a
// numbered form of one, nor among the `declaredCarried` columns (with the nearest item name when
// one is close), a repeated column, a multi-valued item given in both forms (such columns are
// carried), an item the schema marks "required" that no column gives, and a declared column that
// the header does not have.
BatchLayout BuildLayout(const CsvRow& header, const MethodSchema& schema,
                        std::vector<std::string>& notes,
                        const std::vector<std::string>& declaredCarried = {});

// The item name nearest to `name` (letter case ignored, at most a third of its letters changed),
// or empty when none is that close. Exposed for tests.
std::string NearestItemName(const MethodSchema& schema, const std::string& name);

// The header of the --errors file; with `withFile`, a "File" column comes first.
void WriteErrorHeader(CsvRowWriter& out, bool withFile);

}  // namespace veltra::tool
