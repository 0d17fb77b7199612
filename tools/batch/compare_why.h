// Why a transition happened: the example spell of each of the largest transitions is grouped
// again with its trace (veltra_explain) by both sets, and the two traces are walked event by
// event to the first one that differs: the step (trigger entry, rule, trimpoint, ...) where the
// two groupings part, with the reference entries each used there.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batch/compare.h"

namespace veltra::tool {

// Requires: both sets can explain (groupers opened with veltra_open) and `totals` holds the
// examples (the run's `why` was at least `count`).
std::vector<MoveWhy> ExplainMoves(const GroupingSet& oldSet, const GroupingSet& newSet,
                                  const CompareTotals& totals, std::size_t count);

// Where two trace documents part: the first event that differs, or the deepest step inside it
// that differs itself (the trigger entry, rule or table row), counted from 1, with each event as
// one line; 0 when they do not differ. Exposed for tests.
std::size_t TracesPart(std::string_view oldTrace, std::string_view newTrace,
                       std::string& oldEvent, std::string& newEvent);

void PrintWhy(std::FILE* out, const std::vector<MoveWhy>& why);

}  // namespace veltra::tool
