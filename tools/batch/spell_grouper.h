// Groups one spell of CSV rows through the plug-in: builds the JSON request from the rows (every
// input item column becomes an item, sent as text; a multi-valued item's trailing empty values are
// dropped), calls CS_Process, and turns the reply into one output row per input row and one
// error row per error, with the line of its row (a spell's errors: the line of its first row).
// Rejected rows are not sent: each becomes one error row of level "row" saying why. One grouper
// per thread: it keeps its own buffers; the plug-in and the layout are shared read-only.
#pragma once

#include <rapidjson/document.h>

#include <boost/unordered/unordered_flat_map.hpp>
#include <memory>
#include <string>
#include <vector>

#include "batch/layout.h"
#include "batch/plugin_loader.h"
#include "batch/schema.h"
#include "batch/spell_observer.h"
#include "batch/spells.h"
#include "batch/summary.h"

namespace veltra::tool {

// What one chunk of spells produced: CSV text for the output and the errors file, and tallies.
// With `rowEnds` asked for, where each output row ends in `output`, with its row's ordinal.
struct ChunkResult {
  std::string output;
  std::string errors;
  std::string traces;               // one JSON line per spell of --explain
  std::vector<std::string> traced;  // their SpellIds
  uint64_t rowsWritten = 0;
  uint64_t rowsRejected = 0;
  BatchSummary summary;
  std::vector<std::pair<uint64_t, std::size_t>> rowEnds;
  // Of a piece of the input read apart (GroupPiece): the piece, its rows, its notes in the order
  // they arose, and the spells it began.
  std::string text;
  uint64_t firstLine = 0;
  uint64_t rowsRead = 0;
  std::vector<BatchNote> notes;
  SeenSpells spells;
  std::unique_ptr<ObservedChunk> observed;  // what the run's SpellObserver kept, when it has one

  // Empties the result for the next chunk, keeping the room its texts and lists have grown.
  void Clear();
};

struct GrouperSettings {
  bool writeErrors = false;
  bool recordRowEnds = false;                           // fill ChunkResult::rowEnds
  const std::vector<std::string>* fileNames = nullptr;  // set: errors carry a "File" column
  const std::vector<std::string>* explain = nullptr;    // SpellIds to trace (--explain)
  SpellObserver* observer = nullptr;                    // sees every spell grouped, with its reply
  int worker = 0;                                       // the worker thread this grouper runs on
};

class SpellGrouper {
 public:
  SpellGrouper(const GroupingSet& set, const MethodSchema& schema, const BatchLayout& layout,
               const GrouperSettings& settings);

  void Group(const SpellRows& spell, ChunkResult& result);

  // The request document for `spell` (exposed for tests).
  const std::string& BuildRequest(const SpellRows& spell);

 private:
  void WriteRejected(const SpellRows& spell, ChunkResult& result) const;
  // The reply of a spell of --explain, its trace line added to `result`.
  std::string ExplainSpell(const SpellRows& spell, ChunkResult& result);
  // Finds the output fields of `episode` (null: none) into episodeValues_.
  void FindEpisodeFields(const rapidjson::Value* episode);
  void WriteEpisodeRow(const SpellRows& spell, const EpisodeRow& row,
                       const rapidjson::Value* episode, std::size_t spellErrorCount,
                       ChunkResult& result);
  void ListErrors(const rapidjson::Value* errors, const SpellRows& spell, const EpisodeRow& row,
                  std::string_view id, std::string_view level, ChunkResult& result) const;

  const GroupingSet& set_;
  const MethodSchema& schema_;
  const BatchLayout& layout_;
  GrouperSettings settings_;
  // Where each output field of an episode goes, by name (its first place in the schema).
  boost::unordered_flat_map<std::string_view, std::size_t> episodeFieldAt_;
  std::vector<std::size_t> episodeFieldSlot_;  // of each output field, in the schema's order
  std::vector<std::string> itemKeys_;          // `"name":` of each item of the layout, as JSON text
  std::string request_;
  std::vector<std::string_view> values_;
  std::vector<char> replyBuffer_;
  std::string explainedReply_;
  std::vector<char> replyMemory_;  // kept from spell to spell
  rapidjson::MemoryPoolAllocator<> replyPool_;
  std::vector<const rapidjson::Value*> episodeValues_;
  std::string spellCells_;  // the spell's output cells, the same on each of its rows
  std::string scratch_;
};

}  // namespace veltra::tool
