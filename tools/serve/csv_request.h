// Turns pasted CSV text (a header and the rows of one spell, one row per episode; usually a
// single row) into the request document that `veltra group` would send for those rows: the
// batch engine's own column rules (numbered NAME_1, NAME_2, ... columns or one NAME column of
// values separated by ";", a "SpellId" column, the separator sniffed from the header) and its own
// request writer, so that the page and the batch read a row the same way. Stateless.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/plugin_loader.h"

namespace veltra::serve {

struct CsvRequest {
  std::string request;             // the request document
  std::vector<std::string> notes;  // what the header or the rows left out, one line each
};

// Reads `text` for method `method` of the schema document `schema`. False with `error` naming
// the line and what to do when the text holds no row, a row that cannot be read or does not
// have the header's cells, rows of more than one spell, or more rows than `maxRows`.
bool RequestFromCsv(const tool::Plugin& plugin, std::string_view schema, std::string_view method,
                    std::string_view text, std::size_t maxRows, CsvRequest& result,
                    std::string& error);

}  // namespace veltra::serve
