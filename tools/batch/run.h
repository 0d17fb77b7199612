// One run of batch grouping, the batch engine's entry point: reads one or more activity CSV
// files as one stream of rows (each file's header read with its own separator and checked
// against the first), groups their spells through the prepared plug-in on several threads, and
// writes the output CSV and, when asked, the errors CSV (each through a temporary file, put in
// place at the end). Every row read is either written to the output or rejected, and every
// rejected row is one "row" entry of the errors file with its line: rows read = rows written +
// rows rejected. Warnings (about the header, and about rows, with their lines) go to the
// listener as they arise; nothing is printed here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/csv_reader.h"
#include "batch/plugin_loader.h"
#include "batch/spell_observer.h"
#include "batch/summary.h"

namespace veltra::tool {

// An input that is already open (a pipe, or text in memory as the batch C interface gives it),
// read to its end and left open: it stays the caller's.
struct BatchStream {
  std::string name;  // as messages and the "File" column of the errors name it
  std::FILE* file = nullptr;
  uint64_t size = 0;  // bytes, for progress; 0 when unknown
  // The text is a piece cut from a longer file, its header then rows that begin this many lines
  // after the file's header: lines are counted as in the whole file.
  uint64_t linesBefore = 0;
};

struct BatchOptions {
  std::string method;
  std::vector<std::string> inputs;   // none, or "-": standard input
  std::string output;                // empty or "-": standard output
  std::string errors;                // empty: no errors file
  int threads = 0;                   // 0: one per core
  char separator = 0;                // 0: sniffed from each file's header
  std::vector<std::string> carried;  // columns declared as carried: no warning for them
  bool strict = false;               // a warning about the header refuses the run (exit 2)
  bool unsorted = false;             // rows of one spell need not be adjacent
  uint64_t unsortedMemory = uint64_t{2} << 30;  // bytes of rows --unsorted may hold
  std::size_t maxSpellRows = 10000;             // a longer spell is rejected whole
  // One input with a SpellId column, not --unsorted, is read by the grouping threads in pieces of
  // about this many bytes, cut between spells; from where no cut is found within
  // `pieceMaxBytes`, and for other input or a `pieceBytes` of 0, rows are read by one thread.
  std::size_t pieceBytes = std::size_t{256} << 10;
  std::size_t pieceMaxBytes = std::size_t{16} << 20;
  CsvLimits limits;
  // SpellIds whose traces are written beside the output (TracesPath), one JSON line each.
  std::vector<std::string> explain;

  // For hosts that hold the data in memory (the batch C interface) or cut a file into pieces.
  std::vector<BatchStream> inputStreams;  // when not empty, read instead of `inputs`
  // Written instead of the `output` and `errors` paths when set (the errors stream asks for the
  // errors file); flushed, never closed.
  std::FILE* outputStream = nullptr;
  std::FILE* errorsStream = nullptr;
  bool fileColumn = false;    // the errors file has its "File" column even for one input
  uint64_t spellsBefore = 0;  // without a SpellId column, spells are numbered after this many
  // Sees every spell grouped and every warning (the report, compare); stays the caller's.
  SpellObserver* observer = nullptr;
  bool discardOutput = false;  // no output file is written (an observer takes what it needs)
};

// Where the traces of --explain go: the output's name followed by ".traces.jsonl", or
// "traces.jsonl" in the current folder when the output is standard output or not a regular file.
std::string TracesPath(const BatchOptions& options);

// A warning about the input: `file` names it ("standard input" for -); `line` is 0 for a
// warning about the run as a whole.
struct BatchWarning {
  std::string file;
  uint64_t line = 0;
  uint64_t lastLine = 0;
  std::string text;
};

class BatchListener {
 public:
  virtual ~BatchListener() = default;
  virtual void Warning(const BatchWarning& warning) = 0;
  // Rows handed out so far and input bytes read, of `totalBytes` (0 when unknown).
  virtual void Progress(uint64_t rows, uint64_t bytes, uint64_t totalBytes) {
    (void)rows, (void)bytes, (void)totalBytes;
  }
};

struct BatchOutcome {
  int exitCode = 1;  // 0 every row grouped; 1 rows rejected or the run failed; 2 refused (--strict)
  std::string failure;  // why the run failed or was refused, when it did
  uint64_t rowsRead = 0;
  uint64_t rowsWritten = 0;
  uint64_t rowsRejected = 0;
  std::vector<char> separators;  // of each input file
  BatchSummary summary;
  uint64_t tracesWritten = 0;  // spells of --explain traced
};

// Requires: the plug-in has been prepared.
BatchOutcome RunBatch(const GroupingSet& set, const BatchOptions& options, BatchListener& listener);

// RunBatch for the command line: warnings, a progress bar (when `messages` is a terminal and
// `progress` is set) and the summary on `messages`. Returns the exit code; the whole outcome in
// `result` when given.
int RunBatchGrouping(const GroupingSet& set, const BatchOptions& options, bool progress,
                     std::FILE* messages, BatchOutcome* result = nullptr);

}  // namespace veltra::tool
