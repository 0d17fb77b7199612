// Groups one spell of CSV rows through the plug-in: builds the JSON request from the rows (every
// input item column becomes an item, sent as text; a multi-valued item's trailing empty values are
// dropped), calls CS_Process, and turns the reply into one output row per input row and one
// error row per error. A refused spell is not sent: its rows get "Success" false and one error
// each. One grouper per thread: it keeps its own buffers; the plug-in and the layout are shared
// read-only.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "batch/layout.h"
#include "batch/schema.h"
#include "batch/spells.h"
#include "batch/summary.h"
#include "batch/plugin_loader.h"

namespace veltra::tool {

// What one chunk of spells produced: CSV text for the output and the errors file, and tallies.
struct ChunkResult {
  std::string output;
  std::string errors;
  uint64_t rows = 0;
  BatchSummary summary;
};

class SpellGrouper {
 public:
  SpellGrouper(const Plugin& plugin, const MethodSchema& schema, const BatchLayout& layout,
               bool writeErrors)
      : plugin_(plugin), schema_(schema), layout_(layout), writeErrors_(writeErrors) {}

  void Group(const SpellRows& spell, ChunkResult& result);

  // The request document for `spell` (exposed for tests).
  const std::string& BuildRequest(const SpellRows& spell);

 private:
  void WriteRefused(const SpellRows& spell, ChunkResult& result) const;
  void WriteEpisodeRow(const SpellRows& spell, const CsvRow& cells, const rapidjson::Value& reply,
                       const rapidjson::Value* episode, std::size_t spellErrorCount,
                       ChunkResult& result);

  const Plugin& plugin_;
  const MethodSchema& schema_;
  const BatchLayout& layout_;
  bool writeErrors_;
  std::string request_;
  std::vector<char> replyBuffer_;
  std::string scratch_;
};

}  // namespace veltra::tool
