// group: batch grouping of CSV activity files.
#include <cstdio>
#include <map>
#include <memory>

#include "batch/file_checks.h"
#include "batch/group_report.h"
#include "batch/run.h"
#include "cli/commands.h"
#include "cli/input_options.h"

namespace veltra::tool {
namespace {

// A report that is an input or another output is refused before anything is grouped.
bool ReportChecked(const BatchOptions& options, const std::string& report) {
  std::vector<NamedFile> inputs;
  for (const std::string& name : options.inputs) inputs.push_back({name, "the input"});
  if (inputs.empty()) inputs.push_back({"-", "the input"});
  std::vector<NamedFile> outputs{{report, "the report (--report)"},
                                 {options.output, "the output (-o)"}};
  if (!options.errors.empty()) outputs.push_back({options.errors, "the errors file (--errors)"});
  std::string error;
  if (CheckDistinctFiles(inputs, outputs, error)) return true;
  std::fprintf(stderr, "veltra group: %s\n", error.c_str());
  return false;
}

// Groups with `set`, and writes the report when one is asked for and the run succeeded.
int GroupAndReport(const GroupingSet& set, BatchOptions& options, const std::string& report,
                   bool progress) {
  if (report.empty()) return RunBatchGrouping(set, options, progress, stderr);
  GroupReport collector(options.inputs);
  options.observer = &collector;
  BatchOutcome outcome;
  const int exitCode = RunBatchGrouping(set, options, progress, stderr, &outcome);
  options.observer = nullptr;
  if (!outcome.failure.empty()) return exitCode;
  std::string error;
  if (!collector.Write(report, outcome, options.errors, error)) {
    std::fprintf(stderr, "veltra group: --report: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "report written to %s\n", report.c_str());
  return exitCode;
}

}  // namespace

void AddGroupCommand(CLI::App& app, CommandContext& context) {
  CLI::App* group = app.add_subcommand(
      "group", "Group CSV activity files (one row per episode) into an output CSV, in parallel");
  group->footer(
      "Rows with the same SpellId form one spell, sent whole; they must be adjacent unless "
      "--unsorted is given.\n"
      "Every row read is written to the output or rejected (listed in the --errors file with its "
      "line): rows read = rows written + rows rejected.\n"
      "Limits: a row may hold --max-row-bytes of text (a longer one is rejected with its line, "
      "and reading goes on at the next line) and a quoted cell span 100 lines; a spell may have "
      "--max-spell-rows rows.\n"
      "Memory: sorted input is read as a stream (one file with SpellIds in pieces of about 256 KiB, "
      "at most three per thread at a time, a piece longer only by the spell that crosses its end "
      "and never over 16 MiB; other input about a thousand rows per thread at a time, each row at "
      "most --max-row-bytes; plus about 40 bytes per spell to find a SpellId that comes back); "
      "--unsorted holds the whole "
      "input, at most --unsorted-memory MiB counted as the cells' bytes plus 32 bytes a cell "
      "(the output is held too, so count about twice that).\n"
      "Traces: --explain SPELLID (again for more spells) writes the trace of those spells, one "
      "JSON line each ({\"SpellId\", \"Line\", \"Reply\", \"Trace\"}, the trace as "
      "docs/protocol.md describes it), to OUTPUT.traces.jsonl beside the output, or to "
      "traces.jsonl in the current folder when the output is standard output (or a device).\n"
      "Files: the output and the errors file are written as hidden temporaries beside them "
      "(.NAME.veltra-partial-XXXXXX) and put in place only when the whole run succeeded; an "
      "earlier output stays as it was until then, and after any failure or interruption.\n"
      "Exit codes: 0 every row grouped, 1 rows rejected or the run failed, 2 usage error or a "
      "refusal (--strict, an input that is not a CSV extract, an output that is an input).\n");
  auto options = std::make_shared<BatchOptions>();
  auto dataFolder = std::make_shared<std::string>();
  auto progress = std::make_shared<bool>(true);
  auto input = std::make_shared<InputSettings>();
  auto report = std::make_shared<std::string>();
  group
      ->add_option("--method", options->method,
                   "Grouping method (APC, NAC, EM, ACC, NCC, PCC, NRD)")
      ->required();
  group->add_option("--data", *dataFolder, "Reference data folder (end it with /)")->required();
  group->add_option("input", options->inputs,
                    "Input CSV files, grouped in order as one stream (default or -: standard "
                    "input)");
  group->add_option("-o,--output", options->output, "Output CSV (default: standard output)");
  group->add_option("--errors", options->errors,
                    "Also write one CSV row per error and per rejected row to this file");
  group->add_option("--threads", options->threads, "Grouping threads (default: one per core)")
      ->check(CLI::NonNegativeNumber);
  AddInputOptions(*group, *options, *input);
  group
      ->add_option("--explain", options->explain,
                   "Write the trace of the spell with this SpellId beside the output (may be "
                   "given again; see below)")
      ->allow_extra_args(false);
  group->add_option("--report", *report,
                    "Also write the casemix of the run as one self-contained HTML page (charts "
                    "and tables: HRG chapters and HRGs, UZ01Z, errors with examples, length of "
                    "stay, excess bed days, unbundled HRGs, rejected rows, warnings)");
  group->add_flag("!--no-progress", *progress,
                  "Never show the progress bar (it is shown only on a terminal)");
  group->callback([&context, options, dataFolder, progress, input, report] {
    ApplyInputOptions(*input, *options);
    if (!report->empty() && !ReportChecked(*options, *report)) {
      context.exitCode = 2;
      return;
    }
    Plugin plugin;
    if (!context.LoadPlugin(plugin)) return;
    if (!PrepareOrReport(plugin, *dataFolder)) {
      context.exitCode = 1;
      return;
    }
    if (options->explain.empty()) {
      context.exitCode = GroupAndReport(GroupingSet(plugin), *options, *report, *progress);
      return;
    }
    // Traces come from a grouper of the handle interface, which groups every spell the same way.
    veltra_error error{};
    veltra_grouper* grouper = context.OpenGrouper(plugin, *dataFolder, error);
    if (grouper == nullptr) {
      std::fprintf(stderr, "veltra group: --explain: cannot open %s: %s\n", dataFolder->c_str(),
                   error.message);
      context.exitCode = 1;
      return;
    }
    context.exitCode = GroupAndReport(GroupingSet(plugin, grouper), *options, *report, *progress);
    plugin.api().Close(grouper);
  });
}

}  // namespace veltra::tool
