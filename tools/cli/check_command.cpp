// check: prepares the plug-in against a reference folder and says whether that worked; on success
// it also loads the tables itself, with the same key setting, and reports how many entries each
// of the seven holds. A table with no entries draws a warning (a failure with --strict).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "refdata/reference_data.h"
#include "refdata/reference_data_key.h"

namespace veltra::tool {
namespace {

// One table's entry counts, as `check` prints them.
struct TableCount {
  std::string_view file;
  std::string counts;   // "12 lists, 340 codes"
  std::size_t entries;  // 0: the table is empty
};

std::vector<TableCount> CountTables(const ReferenceData& data) {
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
  auto n = [](std::size_t count) { return std::to_string(count); };
  return {
      {kValidationListsFile,
       n(data.validationLists.size()) + " lists, " + n(validationCodes) + " codes",
       validationCodes},
      {kListsFile, n(data.lists.size()) + " lists, " + n(listCodes) + " codes", listCodes},
      {kRuleDefsFile, n(data.ruleSets.size()) + " rule sets, " + n(rules) + " rules", rules},
      {kTriggersFile,
       n(data.triggers.size()) + " stages, " + n(triggerCodes) + " codes, " + n(triggerGroups) +
           " groups, " + n(triggerEntries) + " entries",
       triggerEntries},
      {kCombinationFile,
       n(data.combinations.size()) + " codes, " + n(combinationEntries) + " entries",
       combinationEntries},
      {kCodeFile, n(data.codeDescriptions.size()) + " error group descriptions",
       data.codeDescriptions.size()},
      {kTrimpointFile, n(data.trimpoints.size()) + " HRGs", data.trimpoints.size()},
  };
}

// The warnings about tables with no entries, apart from how the entries were counted.
std::vector<std::string> EmptyTableWarnings(const std::vector<TableCount>& tables, bool strict) {
  std::vector<std::string> warnings;
  for (const TableCount& table : tables) {
    if (table.entries > 0) continue;
    warnings.push_back(std::string(strict ? "error: " : "warning: ") + std::string(table.file) +
                       " loaded with no entries: the grouping that needs it cannot work; check "
                       "the file" +
                       (strict ? "" : " (--strict makes this a failure)"));
  }
  return warnings;
}

}  // namespace

void AddCheckCommand(CLI::App& app, CommandContext& context) {
  CLI::App* check = app.add_subcommand(
      "check", "Prepare against a reference folder and report, with each table's entry counts");
  auto dataFolder = std::make_shared<std::string>();
  auto strict = std::make_shared<bool>(false);
  check->add_option("--data", *dataFolder, "Reference data folder (end it with /)")->required();
  check->add_flag("--strict", *strict, "Fail (exit 1) when a table loads with no entries");
  check->callback([&context, dataFolder, strict] {
    Plugin plugin;
    if (!context.LoadPlugin(plugin)) return;
    if (!plugin.api().Prepare(dataFolder->c_str())) {
      std::printf("prepare failed: %s\n", plugin.api().LastError());
      const std::string hint = PrepareHint(*dataFolder);
      if (!hint.empty()) std::printf("%s\n", hint.c_str());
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
    const std::vector<TableCount> tables = CountTables(data);
    for (const TableCount& table : tables) {
      std::printf("  %-29s %s\n", (std::string(table.file) + ":").c_str(), table.counts.c_str());
    }
    for (const std::string& warning : EmptyTableWarnings(tables, *strict)) {
      std::printf("%s\n", warning.c_str());
      if (*strict) context.exitCode = 1;
    }
  });
}

}  // namespace veltra::tool
