// One run of batch grouping: reads an activity CSV, groups its spells through the prepared
// plug-in on several threads, and writes the output CSV (one row per input row, in input order)
// and, when asked, the errors CSV, then prints the summary. Problems with the input are reported
// with their line numbers and never stop the run: every row that can be grouped is grouped.
#pragma once

#include <cstdio>
#include <string>

#include "batch/plugin_loader.h"

namespace veltra::tool {

struct BatchOptions {
  std::string method;
  std::string input;     // empty or "-": standard input
  std::string output;    // empty or "-": standard output
  std::string errors;    // empty: no errors file
  int threads = 0;       // 0: one per core
  bool progress = true;  // show the bar when `messages` is a terminal
};

// Requires: the plug-in has been prepared. Returns the exit code: 0 when every row was grouped,
// 1 when some rows could not be, the output could not be written, or the run could not start.
int RunBatchGrouping(const Plugin& plugin, const BatchOptions& options, std::FILE* messages);

}  // namespace veltra::tool
