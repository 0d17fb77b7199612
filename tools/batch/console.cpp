// RunBatchGrouping: the batch engine on a console. Warnings are printed as they arise (a bounded
// number, then a count), with their file and lines; the summary closes the run.
#include <unistd.h>

#include "batch/console_listener.h"
#include "batch/progress.h"
#include "batch/run.h"

namespace veltra::tool {
namespace {

std::string SeparatorText(const std::vector<char>& separators) {
  std::string text;
  for (char separator : separators) {
    if (text.find(separator) != std::string::npos) continue;
    text += separator;
  }
  std::string shown;
  for (char separator : text) {
    if (!shown.empty()) shown += " and ";
    if (separator == '\t') {
      shown += "tab";
    } else {
      shown.append(1, '"').append(1, separator).append(1, '"');
    }
  }
  return shown;
}

}  // namespace

int RunBatchGrouping(const GroupingSet& set, const BatchOptions& options, bool progress,
                     std::FILE* messages, BatchOutcome* result) {
  ProgressReport report(messages, progress && isatty(fileno(messages)), 0);
  ConsoleListener listener(report);
  BatchOutcome kept;
  BatchOutcome& outcome = result != nullptr ? *result : kept;
  outcome = RunBatch(set, options, listener);
  report.Finish();
  if (!outcome.failure.empty())
    std::fprintf(messages, "veltra group: %s\n", outcome.failure.c_str());
  // A run that failed wrote nothing: no summary, which would read as a success.
  if (!outcome.failure.empty()) return outcome.exitCode;
  auto count = [](uint64_t n) { return static_cast<unsigned long long>(n); };
  std::fprintf(messages, "rows read: %llu (separator %s) = %llu written + %llu rejected\n",
               count(outcome.rowsRead), SeparatorText(outcome.separators).c_str(),
               count(outcome.rowsWritten), count(outcome.rowsRejected));
  if (outcome.rowsRejected > 0) {
    std::fprintf(messages, "%s\n",
                 options.errors.empty()
                     ? "the rejected rows are not in the output; give --errors FILE to list each "
                       "with its line"
                     : ("the rejected rows are not in the output; " + options.errors +
                        " lists each with its line (level \"row\")")
                           .c_str());
  }
  if (!options.explain.empty()) {
    std::fprintf(messages, "traces of %llu spell%s written to %s\n", count(outcome.tracesWritten),
                 outcome.tracesWritten == 1 ? "" : "s", TracesPath(options).c_str());
  }
  outcome.summary.Print(messages, report.Seconds());
  return outcome.exitCode;
}

}  // namespace veltra::tool
