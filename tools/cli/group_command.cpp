// group: batch grouping of CSV activity files.
#include <cstdio>
#include <map>
#include <memory>

#include "batch/file_checks.h"
#include "batch/group_report.h"
#include "batch/run.h"
#include "cli/commands.h"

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
      "Memory: sorted input is read as a stream (about a thousand rows per thread at a time, each "
      "row at most --max-row-bytes, plus about 32 bytes per spell to find a SpellId that comes "
      "back); --unsorted holds the whole "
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
  auto separator = std::make_shared<std::string>();
  auto unsortedMiB = std::make_shared<uint64_t>(options->unsortedMemory >> 20);
  auto encoding = std::make_shared<std::string>("utf-8");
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
  group
      ->add_option("--separator", *separator,
                   "Column separator of the input: , ; tab or | (default: found in each header)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return text == "," || text == ";" || text == "tab" || text == "\t" || text == "|"
                       ? std::string()
                       : "the separator is one of , ; tab |";
          },
          "SEPARATOR"));
  group
      ->add_option("--carry", options->carried,
                   "Columns to carry to the output without a warning (names, comma-separated; "
                   "may be given again)")
      ->delimiter(',')
      ->allow_extra_args(false);
  group->add_flag("--strict", options->strict,
                  "Refuse (exit 2) an input whose header draws a warning: a column that is not "
                  "an item, a required item without a column");
  group->add_flag("--unsorted", options->unsorted,
                  "Rows of one spell need not be adjacent (their order among themselves is the "
                  "order of its episodes): the whole input is held, then every spell grouped "
                  "whole (output rows stay in input order)");
  group
      ->add_option("--unsorted-memory", *unsortedMiB,
                   "MiB of rows --unsorted may hold (default 2048)")
      ->check(CLI::PositiveNumber);
  group
      ->add_option("--max-spell-rows", options->maxSpellRows,
                   "Most rows one spell may have; a longer one is rejected (default 10000)")
      ->check(CLI::PositiveNumber);
  group
      ->add_option("--explain", options->explain,
                   "Write the trace of the spell with this SpellId beside the output (may be "
                   "given again; see below)")
      ->allow_extra_args(false);
  group
      ->add_option("--max-row-bytes", options->limits.maxRowBytes,
                   "Most bytes of text one row may hold; a longer row is rejected (default "
                   "1048576)")
      ->check(CLI::PositiveNumber);
  group
      ->add_option("--encoding", *encoding,
                   "Character encoding of the input: utf-8 (default; a cell that is not UTF-8 "
                   "rejects its row) or windows-1252 (converted to UTF-8)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return EncodingNamed(text) ? std::string() : "the encoding is utf-8 or windows-1252";
          },
          "ENCODING"));
  group->add_option("--report", *report,
                    "Also write the casemix of the run as one self-contained HTML page (charts "
                    "and tables: HRG chapters and HRGs, UZ01Z, errors with examples, length of "
                    "stay, excess bed days, unbundled HRGs, rejected rows, warnings)");
  group->add_flag("!--no-progress", *progress,
                  "Never show the progress bar (it is shown only on a terminal)");
  group->callback([&context, options, dataFolder, progress, separator, unsortedMiB, encoding,
                   report] {
    if (!separator->empty()) options->separator = *separator == "tab" ? '\t' : separator->front();
    options->limits.encoding = *EncodingNamed(*encoding);
    options->unsortedMemory = *unsortedMiB << 20;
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
