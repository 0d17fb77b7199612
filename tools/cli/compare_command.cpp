// compare: what a change of reference data moves, found by grouping the input with both sets.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "batch/compare.h"
#include "batch/compare_report.h"
#include "batch/compare_why.h"
#include "batch/console_listener.h"
#include "batch/file_checks.h"
#include "batch/progress.h"
#include "cli/commands.h"
#include "cli/input_options.h"

namespace veltra::tool {
namespace {

constexpr std::size_t kTransitionsShown = 20;

struct CompareSettings {
  CompareOptions options;
  std::string oldFolder;
  std::string newFolder;
  std::string report;
  InputSettings input;
  bool progress = true;
};

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code status;
  return std::filesystem::equivalent(a, b, status);
}

// Refuses a report that is an input or the changes file, before anything is grouped.
bool ReportChecked(const CompareSettings& settings) {
  if (settings.report.empty()) return true;
  std::vector<NamedFile> inputs;
  for (const std::string& name : settings.options.batch.inputs)
    inputs.push_back({name, "the input"});
  if (inputs.empty()) inputs.push_back({"-", "the input"});
  std::vector<NamedFile> outputs{{settings.report, "the report (--report)"}};
  if (!settings.options.changes.empty()) {
    outputs.push_back({settings.options.changes, "the changes file (-o)"});
  }
  std::string error;
  if (CheckDistinctFiles(inputs, outputs, error)) return true;
  std::fprintf(stderr, "veltra compare: %s\n", error.c_str());
  return false;
}

int RunCompareCommand(CommandContext& context, const CompareSettings& settings) {
  if (!ReportChecked(settings)) return 2;
  Plugin plugin;
  if (!context.LoadPlugin(plugin)) return context.exitCode == 0 ? 1 : context.exitCode;
  const bool same = SameFolder(settings.oldFolder, settings.newFolder);
  veltra_grouper* groupers[2] = {nullptr, nullptr};
  const char* roles[2] = {"--old", "--new"};
  const std::string* folders[2] = {&settings.oldFolder, &settings.newFolder};
  for (int i = 0; i < (same ? 1 : 2); ++i) {
    veltra_error error{};
    groupers[i] = context.OpenGrouper(plugin, *folders[i], error);
    if (groupers[i] != nullptr) continue;
    std::fprintf(stderr, "veltra compare: cannot open the %s set (%s %s): %s\n",
                 i == 0 ? "old" : "new", roles[i], folders[i]->c_str(), error.message);
    if (i == 1) plugin.api().Close(groupers[0]);
    return 1;
  }
  if (same) {
    groupers[1] = groupers[0];
    std::fprintf(stderr,
                 "veltra compare: --old and --new are the same folder (%s): every spell groups "
                 "the same, so no change is reported\n",
                 settings.oldFolder.c_str());
  }
  const GroupingSet oldSet(plugin, groupers[0]);
  const GroupingSet newSet(plugin, groupers[1]);
  ProgressReport progress(stderr, settings.progress && isatty(fileno(stderr)), 0, "veltra compare");
  ConsoleListener console(progress);
  ReportWarnings warnings(console);
  const CompareOutcome outcome = RunCompare(oldSet, newSet, settings.options, warnings);
  progress.Finish();
  plugin.api().Close(groupers[0]);
  if (!same) plugin.api().Close(groupers[1]);
  const BatchOutcome& batch = outcome.batch;
  if (!batch.failure.empty()) {
    std::fprintf(stderr, "veltra compare: %s\n", batch.failure.c_str());
    return batch.exitCode;
  }
  auto count = [](uint64_t n) { return static_cast<unsigned long long>(n); };
  std::fprintf(stderr,
               "rows read: %llu = %llu compared + %llu rejected (not grouped by either set)\n",
               count(batch.rowsRead), count(batch.rowsWritten), count(batch.rowsRejected));
  outcome.totals.Print(stdout, kTransitionsShown);
  PrintWhy(stdout, outcome.why);
  std::fflush(stdout);
  if (!settings.options.changes.empty() && settings.options.changes != "-") {
    std::fprintf(stderr, "%llu rows of changes written to %s\n", count(outcome.totals.rowsChanged),
                 settings.options.changes.c_str());
  }
  if (!settings.report.empty()) {
    CompareReportData data{&outcome.totals,    settings.options.batch.method,
                           settings.oldFolder, settings.newFolder,
                           batch.rowsRead,     batch.rowsRejected,
                           &warnings,          &outcome.why};
    std::string failure;
    if (!WriteCompareReport(settings.report, data, failure)) {
      std::fprintf(stderr, "veltra compare: --report: %s\n", failure.c_str());
      return 1;
    }
    std::fprintf(stderr, "report written to %s\n", settings.report.c_str());
  }
  return batch.exitCode;
}

}  // namespace

void AddCompareCommand(CLI::App& app, CommandContext& context) {
  CLI::App* compare = app.add_subcommand(
      "compare",
      "Group CSV activity files with two reference sets in one pass and list what moves");
  compare->footer(
      "Every spell is grouped with the old and the new set (both open at once, on every "
      "thread). Each episode or spell whose output differs in any item (HRG, errors, unbundled "
      "HRGs, trimpoints, ...) is one row of the changes file (-o), old and new side by side, with "
      "its file and line; the transition table (old HRG -> new HRG, count, share) and the moves "
      "by HRG chapter are printed, and with --report written as an HTML page too.\n"
      "The input is read as `veltra group` reads it, with the same options (its columns, the "
      "separator found in each header or given, its encoding, its row and spell limits).\n"
      "Exit codes: 0 compared (changes or none), 1 rows rejected or the run failed (a set that "
      "cannot be opened, an empty input), 2 usage error or a refusal (an output that is an "
      "input).\n");
  auto settings = std::make_shared<CompareSettings>();
  BatchOptions& batch = settings->options.batch;
  compare
      ->add_option("--method", batch.method, "Grouping method (APC, NAC, EM, ACC, NCC, PCC, NRD)")
      ->required();
  compare
      ->add_option("--old", settings->oldFolder, "Reference data folder in force (end it with /)")
      ->required();
  compare->add_option("--new", settings->newFolder, "Reference data folder to compare with it")
      ->required();
  compare->add_option("input", batch.inputs, "Input CSV files (default or -: standard input)");
  compare->add_option("-o,--output", settings->options.changes,
                      "Write one CSV row per episode or spell whose output differs");
  compare->add_option("--report", settings->report,
                      "Write the transitions as one self-contained HTML page");
  compare
      ->add_option("--why", settings->options.why,
                   "For the N largest transitions, group one example spell again with its trace "
                   "under both sets and show the first step where the two traces part")
      ->check(CLI::NonNegativeNumber);
  compare->add_option("--threads", batch.threads, "Grouping threads (default: one per core)")
      ->check(CLI::NonNegativeNumber);
  AddInputOptions(*compare, batch, settings->input);
  compare->add_flag("!--no-progress", settings->progress, "Never show the progress bar");
  compare->callback([&context, settings] {
    ApplyInputOptions(settings->input, settings->options.batch);
    context.exitCode = RunCompareCommand(context, *settings);
  });
}

}  // namespace veltra::tool
