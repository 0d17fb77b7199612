// check: prepares the plug-in against a reference folder and says whether that worked; on success
// it also opens the folder as a grouper of the handle interface, with the same key setting, and
// reports how many entries each of the seven tables holds. A table with no entries draws a
// warning (a failure with --strict).
#include <rapidjson/document.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace veltra::tool {
namespace {

// One table's entry counts, as `check` prints them.
struct TableCount {
  std::string file;
  std::string counts;   // "12 lists, 340 codes"
  std::size_t entries;  // 0: the table is empty
};

// The tables of a table counts document, each count as "30 lists, 1347 codes"; the last count
// of a table is its entries. Empty when the document is not one.
std::vector<TableCount> ReadTableCounts(const std::string& document) {
  rapidjson::Document parsed;
  parsed.Parse(document.c_str());
  std::vector<TableCount> tables;
  if (!parsed.IsObject() || !parsed.HasMember("Tables") || !parsed["Tables"].IsArray()) return {};
  for (const rapidjson::Value& table : parsed["Tables"].GetArray()) {
    if (!table.IsObject() || !table.HasMember("File") || !table["File"].IsString() ||
        !table.HasMember("Entries") || !table["Entries"].IsObject()) {
      return {};
    }
    TableCount count{table["File"].GetString(), "", 0};
    for (const auto& [name, value] : table["Entries"].GetObject()) {
      if (!value.IsUint64()) return {};
      if (!count.counts.empty()) count.counts += ", ";
      count.counts += std::to_string(value.GetUint64()) + " " + name.GetString();
      count.entries = value.GetUint64();
    }
    tables.push_back(std::move(count));
  }
  return tables;
}

// The warnings about tables with no entries, apart from how the entries were counted.
std::vector<std::string> EmptyTableWarnings(const std::vector<TableCount>& tables, bool strict) {
  std::vector<std::string> warnings;
  for (const TableCount& table : tables) {
    if (table.entries > 0) continue;
    warnings.push_back(std::string(strict ? "error: " : "warning: ") + table.file +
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
    veltra_error error{};
    veltra_grouper* grouper = plugin.api().Open(dataFolder->c_str(), nullptr, 0, &error);
    if (grouper == nullptr) {
      std::printf("counting the table entries failed: %s\n", error.message);
      context.exitCode = 1;
      return;
    }
    const std::vector<TableCount> tables = ReadTableCounts(plugin.TableCounts(grouper));
    plugin.api().Close(grouper);
    if (tables.empty()) {
      std::printf("counting the table entries failed: the plug-in gave no table counts\n");
      context.exitCode = 1;
      return;
    }
    for (const TableCount& table : tables) {
      std::printf("  %-29s %s\n", (table.file + ":").c_str(), table.counts.c_str());
    }
    for (const std::string& warning : EmptyTableWarnings(tables, *strict)) {
      std::printf("%s\n", warning.c_str());
      if (*strict) context.exitCode = 1;
    }
  });
}

}  // namespace veltra::tool
