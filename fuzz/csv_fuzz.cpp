// Fuzzes the CSV reader of `veltra group`: arbitrary bytes must read as rows or as malformed rows
// without crashing, and every row read back from what the CSV writer makes of it must be the same
// row again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/csv_reader.h"
#include "batch/csv_writer.h"

namespace {

using veltra::tool::CsvReader;
using veltra::tool::CsvRow;

std::vector<CsvRow> ReadAll(const std::string& text, bool& malformed) {
  std::vector<CsvRow> rows;
  malformed = false;
  std::FILE* input = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  if (input == nullptr) return rows;
  CsvReader reader(input);
  CsvRow row;
  for (;;) {
    CsvReader::Status status = reader.Next(row);
    if (status == CsvReader::Status::kEnd) break;
    if (status == CsvReader::Status::kMalformed) {
      malformed = true;
      continue;
    }
    rows.push_back(row);
  }
  std::fclose(input);
  return rows;
}

// A row that the writer turns into an empty line (one empty cell) is skipped when read again, and
// a leading byte order mark is dropped: neither can come back.
bool RoundTrips(const std::vector<CsvRow>& rows) {
  for (const CsvRow& row : rows) {
    if (row.size() == 1 && row[0].empty()) return false;
  }
  return rows.empty() || rows[0].empty() || rows[0][0].rfind("\xEF\xBB\xBF", 0) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool malformed = false;
  std::vector<CsvRow> rows = ReadAll(text, malformed);
  if (!RoundTrips(rows)) return 0;

  std::string written;
  veltra::tool::CsvRowWriter writer(written);
  for (const CsvRow& row : rows) {
    for (const std::string& cell : row) writer.Cell(cell);
    writer.EndRow();
  }
  if (written.empty()) return 0;
  bool malformedAgain = false;
  std::vector<CsvRow> again = ReadAll(written, malformedAgain);
  if (malformedAgain || again != rows) std::abort();
  return 0;
}
