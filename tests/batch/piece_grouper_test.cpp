// The rows of one input read by the grouping threads in pieces group exactly as when one thread
// reads them row by row: output, errors, warnings and counts, wherever the pieces are cut and
// wherever no cut is found; an observer of the run sees every spell once, from a grouper it was
// told of.
#include "batch/piece_grouper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "batch/run.h"
#include "batch/spell_grouper.h"
#include "batch/spell_observer.h"
#include "support/fixtures.h"

namespace veltra::tool {
namespace {

using veltra::testing::ReadFile;

struct WarningText : BatchListener {
  std::string text;
  void Warning(const BatchWarning& warning) override {
    text += warning.file + ":" + std::to_string(warning.line) + "-" +
            std::to_string(warning.lastLine) + " " + warning.text + "\n";
  }
};

// Counts the spells it is shown, and notes a worker outside the count Start gave.
struct SpellCounter : SpellObserver {
  struct Count : ObservedChunk {
    uint64_t spells = 0;
  };
  int groupers = 0;
  std::atomic<bool> unknownWorker{false};
  uint64_t spells = 0;

  bool Start(const BatchLayout&, const MethodSchema&, int threads, BatchListener&,
             std::string&) override {
    groupers = threads;
    return true;
  }
  void Spell(int worker, const SpellRows&, const std::string&, const rapidjson::Value&,
             ChunkResult& result) override {
    if (worker < 0 || worker >= groupers) unknownWorker = true;
    if (!result.observed) result.observed = std::make_unique<Count>();
    ++static_cast<Count&>(*result.observed).spells;
  }
  void Take(ChunkResult& result) override {
    if (result.observed) spells += static_cast<Count&>(*result.observed).spells;
  }
};

struct GroupRun {
  int exitCode = -1;
  std::string output, errors, warnings;
  uint64_t rowsRead = 0, rowsRejected = 0;
  uint64_t spellsObserved = 0;
  bool unknownWorker = false;
};

// Loads the plug-in and prepares it with the demo tables.
void PrepareDemo(Plugin& plugin) {
  std::string error;
  ASSERT_TRUE(plugin.Load(veltra::testing::PluginPath(), error)) << error;
  const std::string data = veltra::testing::EncipherFolder(
      std::string(veltra::testing::SourceDir()) + "/data/demo/reference", "piece-grouper-data");
  ASSERT_TRUE(plugin.api().Prepare(data.c_str()));
}

GroupRun Group(const GroupingSet& set, const std::string& input, const std::string& work,
               std::size_t pieceBytes, std::size_t pieceMaxBytes) {
  BatchOptions options;
  options.method = "APC";
  options.inputs = {input};
  options.output = work + "out.csv";
  options.errors = work + "errors.csv";
  options.carried = {"Note"};
  options.threads = 3;
  options.maxSpellRows = 3;
  options.pieceBytes = pieceBytes;
  options.pieceMaxBytes = pieceMaxBytes;
  SpellCounter counter;
  options.observer = &counter;
  WarningText warnings;
  const BatchOutcome outcome = RunBatch(set, options, warnings);
  return {outcome.exitCode, ReadFile(options.output), ReadFile(options.errors),
          warnings.text,    outcome.rowsRead,         outcome.rowsRejected,
          counter.spells,   counter.unknownWorker};
}

TEST(PieceGrouperTest, PiecesGroupAsOneThreadReadingRowByRow) {
  const std::string extract =
      ReadFile(std::string(veltra::testing::SourceDir()) + "/data/demo/activity/apc-extract.csv");
  const std::string header = extract.substr(0, extract.find('\n') + 1);
  const std::string rows = extract.substr(header.size());
  // The extract twice, with a spell that comes back in the second copy, a row of the wrong width,
  // a note over two lines, a quote left open, blank SpellIds and a spell past the row limit.
  std::string text = header + rows;
  text += "APC-SPELL3,9,54,2,1,19,21,51,8,300,300,1,G401,,,,,,,,\"two\nlines\"\n";
  text += "APC-WIDE,1,2\n";
  text += ",1,54,2,1,19,21,51,8,300,300,1,G401,,,,,,,,blank\n";
  text += ",2,54,2,1,19,21,51,8,300,300,1,G401,,,,,,,,blank\n";
  text += "APC-OPEN,1,54,2,1,19,21,51,8,300,300,1,G401,,,,,,,,\"open\n";
  for (int i = 0; i < 5; ++i)
    text += "APC-LONG," + std::to_string(i) + ",54,2,1,19,21,51,8,300,300,1,G401,,,,,,,,\n";
  text += rows;
  const std::string work = veltra::testing::FreshWorkFolder("piece-grouper");
  const std::string input = work + "apc.csv";
  std::ofstream(input, std::ios::binary) << text;

  Plugin plugin;
  ASSERT_NO_FATAL_FAILURE(PrepareDemo(plugin));
  const GroupingSet set(plugin);
  const GroupRun byRows = Group(set, input, work, 0, 0);
  EXPECT_EQ(byRows.exitCode, 1);
  EXPECT_GT(byRows.rowsRejected, 0u);
  EXPECT_NE(byRows.warnings.find("comes again"), std::string::npos) << byRows.warnings;
  EXPECT_GT(byRows.spellsObserved, 0u);
  for (std::size_t pieceBytes :
       {std::size_t{1}, std::size_t{300}, std::size_t{2000}, text.size()}) {
    for (std::size_t pieceMaxBytes : {std::size_t{1} << 20, std::size_t{1500}}) {
      const GroupRun inPieces = Group(set, input, work, pieceBytes, pieceMaxBytes);
      const std::string where =
          "pieces of " + std::to_string(pieceBytes) + ", at most " + std::to_string(pieceMaxBytes);
      EXPECT_EQ(inPieces.exitCode, byRows.exitCode) << where;
      EXPECT_EQ(inPieces.output, byRows.output) << where;
      EXPECT_EQ(inPieces.errors, byRows.errors) << where;
      EXPECT_EQ(inPieces.warnings, byRows.warnings) << where;
      EXPECT_EQ(inPieces.rowsRead, byRows.rowsRead) << where;
      EXPECT_EQ(inPieces.spellsObserved, byRows.spellsObserved) << where;
      EXPECT_FALSE(inPieces.unknownWorker) << where;
    }
  }
}

// Pieces smaller in the first round and ever smaller towards the end of the file cut it where
// it must be cut: a spell split between the first pieces and one split near the end are told as
// reading row by row tells them, and every row groups the same.
TEST(PieceGrouperTest, SmallerFirstAndLastPiecesGroupAsRowByRow) {
  const std::string extract =
      ReadFile(std::string(veltra::testing::SourceDir()) + "/data/demo/activity/apc-extract.csv");
  const std::string header = extract.substr(0, extract.find('\n') + 1);
  const std::string rows = extract.substr(header.size());
  std::string text = header;
  constexpr int kCopies = 600;  // about 1 MB
  for (int copy = 0; copy < kCopies; ++copy) {
    for (std::size_t at = 0; at < rows.size();) {
      const std::size_t end = rows.find('\n', at) + 1;
      const std::string row = rows.substr(at, end - at);
      const std::size_t comma = row.find(',');
      text += row.substr(0, comma) + "-" + std::to_string(copy) + row.substr(comma);
      at = end;
    }
    if (copy == 30 || copy == kCopies - 3) {
      text += "APC-CHEMO-" + std::to_string(copy - 20) +
              ",2,61,2,2,19,11,19,1,370,370,0,K101,,,,,,,,back\n";
    }
  }
  const std::string work = veltra::testing::FreshWorkFolder("piece-grouper-sizes");
  const std::string input = work + "apc.csv";
  std::ofstream(input, std::ios::binary) << text;

  Plugin plugin;
  ASSERT_NO_FATAL_FAILURE(PrepareDemo(plugin));
  const GroupingSet set(plugin);
  const GroupRun byRows = Group(set, input, work, 0, 0);
  EXPECT_EQ(byRows.exitCode, 1);
  EXPECT_NE(byRows.warnings.find("APC-CHEMO-10\" comes again"), std::string::npos);
  EXPECT_NE(byRows.warnings.find("APC-CHEMO-" + std::to_string(kCopies - 23) + "\" comes again"),
            std::string::npos);
  const GroupRun inPieces = Group(set, input, work, std::size_t{256} << 10, std::size_t{16} << 20);
  EXPECT_EQ(inPieces.exitCode, byRows.exitCode);
  EXPECT_EQ(inPieces.output, byRows.output);
  EXPECT_EQ(inPieces.errors, byRows.errors);
  EXPECT_EQ(inPieces.warnings, byRows.warnings);
  EXPECT_EQ(inPieces.rowsRead, byRows.rowsRead);
  EXPECT_EQ(inPieces.spellsObserved, byRows.spellsObserved);
}

}  // namespace
}  // namespace veltra::tool
