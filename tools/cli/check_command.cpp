// check: prepares the plug-in against a reference folder and says whether that worked; on success
// it also loads the tables itself, with the same key setting, and reports how many entries each
// of the seven holds.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "refdata/reference_data.h"
#include "refdata/reference_data_key.h"

namespace veltra::tool {
namespace {

void PrintTableCounts(const ReferenceData& data) {
  std::size_t validationCodes = 0;
  for (const auto& [name, codes] : data.validationLists) validationCodes += codes.size();
  std::size_t listCodes = 0;
  for (const auto& [name, codes] : data.lists) listCodes += codes.size();
  std::size_t rules = 0;
  for (const auto& [name, ruleSet] : data.ruleSets) rules += ruleSet.size();
  std::size_t triggerCodes = 0;
  std::size_t triggerGroups = 0;
  std::size_t triggerEntries = 0;
  for (const auto& [stage, codeTypes] : data.triggers) {
    for (const auto& [codeType, codes] : codeTypes) {
      triggerCodes += codes.size();
      for (const auto& [code, groups] : codes) {
        triggerGroups += groups.size();
        for (const TriggerGroup& group : groups) triggerEntries += group.entries.size();
      }
    }
  }
  std::size_t combinationEntries = 0;
  for (const auto& [code, entries] : data.combinations) combinationEntries += entries.size();

  std::printf("  %-29s %zu lists, %zu codes\n",
              "ValidationLists.csv.enc:", data.validationLists.size(), validationCodes);
  std::printf("  %-29s %zu lists, %zu codes\n", "Lists.csv.enc:", data.lists.size(), listCodes);
  std::printf("  %-29s %zu rule sets, %zu rules\n", "RuleDefs.csv.enc:", data.ruleSets.size(),
              rules);
  std::printf("  %-29s %zu stages, %zu codes, %zu groups, %zu entries\n",
              "TriggerAndRulesToHrg.csv.enc:", data.triggers.size(), triggerCodes, triggerGroups,
              triggerEntries);
  std::printf("  %-29s %zu codes, %zu entries\n", "Combination.csv.enc:", data.combinations.size(),
              combinationEntries);
  std::printf("  %-29s %zu error group descriptions\n",
              "Code.csv.enc:", data.codeDescriptions.size());
  std::printf("  %-29s %zu HRGs\n", "Trimpoint.csv.enc:", data.trimpoints.size());
}

}  // namespace

void AddCheckCommand(CLI::App& app, CommandContext& context) {
  CLI::App* check = app.add_subcommand(
      "check", "Prepare against a reference folder and report, with each table's entry counts");
  auto dataFolder = std::make_shared<std::string>();
  check->add_option("--data", *dataFolder, "Reference data folder (end it with /)")->required();
  check->callback([&context, dataFolder] {
    Plugin plugin;
    if (!context.LoadPlugin(plugin)) return;
    if (!plugin.api().Prepare(dataFolder->c_str())) {
      std::printf("prepare failed: %s\n", plugin.api().LastError());
      context.exitCode = 1;
      return;
    }
    std::printf("prepared %s: reference data loaded and all grouping methods ready\n",
                dataFolder->c_str());
    ReferenceData data;
    std::string failure;
    try {
      if (!data.Load(*dataFolder, ReferenceDataKeyFromEnvironment(), &failure)) {
        std::printf("counting the table entries failed: %s\n", failure.c_str());
        context.exitCode = 1;
        return;
      }
    } catch (const ReferenceDataError& error) {
      std::printf("counting the table entries failed: %s\n", error.what());
      context.exitCode = 1;
      return;
    }
    PrintTableCounts(data);
  });
}

}  // namespace veltra::tool
