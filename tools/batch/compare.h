// What a change of reference data moves: groups every spell of the input with two reference sets
// in one pass (the old set through the batch run, the new one beside it on the same worker
// thread), and lists each episode or spell whose output differs in any item (HRG, errors,
// unbundled HRGs, trimpoints, ...), old and new side by side, with its file and line. Tallies the
// transitions of the record HRG (the spell's HRG where the method reports spells, else each
// episode's) and the moves by HRG chapter (its first letter). Both sets must hold the method;
// input items that only one of them knows are warned about and sent only to that one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "batch/run.h"

namespace veltra::tool {

struct CompareOptions {
  BatchOptions batch;   // method, inputs, threads, separator, limits: as `veltra group` reads
  std::string changes;  // the changes CSV; empty: none is written
  std::size_t why = 0;  // the largest transitions explained by the traces of one spell each
};

// The first spell of the input that made one transition, with the request each set grouped.
struct MoveExample {
  std::string spellId;
  std::string file;
  uint64_t line = 0;
  std::string oldRequest;
  std::string newRequest;
};

struct ChapterMoves {
  uint64_t oldCount = 0;  // records whose old HRG is of this chapter
  uint64_t newCount = 0;
  uint64_t movedOut = 0;  // of those, records whose HRG changed
  uint64_t movedIn = 0;
};

struct CompareTotals {
  bool spellLevel = false;      // the record HRG is the spell's (else each episode's)
  uint64_t records = 0;         // records whose HRG was compared
  uint64_t moved = 0;           // records whose HRG changed
  uint64_t spells = 0;          // spells grouped by both sets
  uint64_t spellsChanged = 0;   // spells with any output item that differs
  uint64_t rowsChanged = 0;     // rows of the changes CSV
  std::map<std::pair<std::string, std::string>, uint64_t> transitions;  // (old, new) HRG, moved
  std::map<std::string, ChapterMoves> chapters;
  std::map<std::string, uint64_t> itemsChanged;  // output item: rows where it differs
  std::map<std::pair<std::string, std::string>, MoveExample> examples;  // with `why` only

  void Merge(const CompareTotals& other);
  // Transitions, largest first (ties by old then new HRG).
  std::vector<std::pair<std::pair<std::string, std::string>, uint64_t>> Largest() const;
  // The transition table (the `shown` largest), the totals and the moves by chapter.
  void Print(std::FILE* out, std::size_t shown) const;
};

// Where the traces of one example of a transition part: the first event that differs.
struct MoveWhy {
  std::string from, to;
  uint64_t count = 0;
  MoveExample example;
  std::size_t event = 0;  // its place in the traces, counted from 1; 0 when they do not part
  std::string oldEvent;   // the event of each trace there, as one line ("" past its end)
  std::string newEvent;
};

struct CompareOutcome {
  BatchOutcome batch;
  CompareTotals totals;
  std::vector<MoveWhy> why;
};

// Requires: `oldSet` and `newSet` are open for the whole call.
CompareOutcome RunCompare(const GroupingSet& oldSet, const GroupingSet& newSet,
                          const CompareOptions& options, BatchListener& listener);

}  // namespace veltra::tool
