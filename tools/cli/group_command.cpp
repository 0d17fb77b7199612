// group: batch grouping of CSV activity files.
#include <cstdio>
#include <memory>

#include "batch/run.h"
#include "cli/commands.h"

namespace veltra::tool {

void AddGroupCommand(CLI::App& app, CommandContext& context) {
  CLI::App* group = app.add_subcommand(
      "group", "Group a CSV activity file (one row per episode) into an output CSV, in parallel");
  auto options = std::make_shared<BatchOptions>();
  auto dataFolder = std::make_shared<std::string>();
  group
      ->add_option("--method", options->method,
                   "Grouping method (APC, NAC, EM, ACC, NCC, PCC, NRD)")
      ->required();
  group->add_option("--data", *dataFolder, "Reference data folder (end it with /)")->required();
  group->add_option("input", options->input, "Input CSV (default or -: standard input)");
  group->add_option("-o,--output", options->output, "Output CSV (default: standard output)");
  group->add_option("--errors", options->errors, "Also write one CSV row per error to this file");
  group->add_option("--threads", options->threads, "Grouping threads (default: one per core)")
      ->check(CLI::NonNegativeNumber);
  group->add_flag("!--no-progress", options->progress,
                  "Never show the progress bar (it is shown only on a terminal)");
  group->callback([&context, options, dataFolder] {
    Plugin plugin;
    if (!context.LoadPlugin(plugin)) return;
    if (!PrepareOrReport(plugin, *dataFolder)) {
      context.exitCode = 1;
      return;
    }
    context.exitCode = RunBatchGrouping(plugin, *options, stderr);
  });
}

}  // namespace veltra::tool
