// check: prepares the plug-in against a reference folder and says whether that worked; on success
// it also opens the folder as a grouper of the handle interface, with the same key, and reports
// how many entries each of the seven tables holds, where a file was not read to its end, and
// whether the files match the folder's SHA256SUMS. A table with no entries and a file not read
// to its end draw a warning (a failure with --strict); a file that differs from SHA256SUMS is a
// failure.
#include <rapidjson/document.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "refdata/folder_checksums.h"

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

// The texts of a warnings document; false when the document is not one.
bool ReadWarnings(const std::string& document, std::vector<std::string>& warnings) {
  rapidjson::Document parsed;
  parsed.Parse(document.c_str());
  if (!parsed.IsObject() || !parsed.HasMember("Warnings") || !parsed["Warnings"].IsArray()) {
    return false;
  }
  for (const rapidjson::Value& text : parsed["Warnings"].GetArray()) {
    if (!text.IsString()) return false;
    warnings.emplace_back(text.GetString(), text.GetStringLength());
  }
  return true;
}

// The warnings about tables with no entries and files not read to their end.
std::vector<std::string> Warnings(const std::vector<TableCount>& tables,
                                  const std::vector<std::string>& reading, bool strict) {
  const std::string level = strict ? "error: " : "warning: ";
  std::vector<std::string> warnings;
  for (const std::string& text : reading) warnings.push_back(level + text);
  for (const TableCount& table : tables) {
    if (table.entries > 0) continue;
    warnings.push_back(level + table.file +
                       " loaded with no entries: the grouping that needs it cannot work; check "
                       "the file" +
                       (strict ? "" : " (--strict makes this a failure)"));
  }
  return warnings;
}

// Checks the files against the folder's SHA256SUMS when it has one; prints what it found and
// returns false when a file differs, is missing or is not listed.
bool ChecksumsMatch(const std::string& folder) {
  std::vector<ChecksumEntry> listed;
  bool present = false;
  std::string error;
  if (!ReadChecksums(folder, listed, present, error)) {
    if (!present) {
      std::printf(
          "note: %s has no %s, so nothing proves its files are whole (veltra refdata "
          "encrypt writes one)\n",
          folder.c_str(), std::string(kChecksumsFile).c_str());
      return true;
    }
    std::printf("error: %s\n", error.c_str());
    return false;
  }
  const std::vector<std::string> problems = ChecksumProblems(
      listed, [&folder](const std::string& name, std::string& hex, std::string& why) {
        return HashFile(folder + name, hex, why);
      });
  for (const std::string& problem : problems) std::printf("error: %s\n", problem.c_str());
  if (problems.empty()) {
    std::printf("all %zu files match %s\n", listed.size(), std::string(kChecksumsFile).c_str());
  }
  return problems.empty();
}

}  // namespace

void AddCheckCommand(CLI::App& app, CommandContext& context) {
  CLI::App* check = app.add_subcommand(
      "check",
      "Prepare against a reference folder and report, with each table's entry counts, where a "
      "file was not read to its end, and whether the files match SHA256SUMS");
  auto dataFolder = std::make_shared<std::string>();
  auto strict = std::make_shared<bool>(false);
  check->add_option("--data", *dataFolder, "Reference data folder (end it with /)")->required();
  check->add_flag("--strict", *strict,
                  "Fail (exit 1) when a table loads with no entries or a file was not read to "
                  "its end");
  check->footer(
      "Reading a file stops at the first row with another number of fields (a blank line, a row "
      "with a column too many, a row cut short); check warns when text follows that row, when the "
      "text does not end with a line feed, when a file is not a whole number of 8-byte blocks, "
      "and of control bytes. When the folder holds SHA256SUMS, every file it lists is checked "
      "against it, and each of the seven must be listed.\n"
      "Exit codes: 0 ready, 1 not ready (or --strict and a warning), 2 usage error.\n");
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
    veltra_grouper* grouper = context.OpenGrouper(plugin, *dataFolder, error);
    if (grouper == nullptr) {
      std::printf("counting the table entries failed: %s\n", error.message);
      context.exitCode = 1;
      return;
    }
    const std::vector<TableCount> tables = ReadTableCounts(plugin.TableCounts(grouper));
    std::vector<std::string> reading;
    const bool warningsRead = ReadWarnings(plugin.Warnings(grouper), reading);
    plugin.api().Close(grouper);
    if (tables.empty() || !warningsRead) {
      std::printf("counting the table entries failed: the plug-in gave no table counts\n");
      context.exitCode = 1;
      return;
    }
    for (const TableCount& table : tables) {
      std::printf("  %-29s %s\n", (table.file + ":").c_str(), table.counts.c_str());
    }
    for (const std::string& warning : Warnings(tables, reading, *strict)) {
      std::printf("%s\n", warning.c_str());
      if (*strict) context.exitCode = 1;
    }
    if (!reading.empty() && !*strict) {
      std::printf(
          "%zu warning%s about reading the files: rows may be missing from the tables "
          "(--strict makes this a failure)\n",
          reading.size(), reading.size() == 1 ? "" : "s");
    }
    if (!ChecksumsMatch(*dataFolder)) context.exitCode = 1;
  });
}

}  // namespace veltra::tool
