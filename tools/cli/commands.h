// The subcommands of the veltra host command. Each Add*Command registers its subcommand on the
// application; when the subcommand runs, its callback stores the exit code in the context
// (0 success, 1 failure; usage errors are reported by the parser with 2).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "batch/plugin_loader.h"

namespace veltra::tool {

struct CommandContext {
  std::string pluginPath;  // --plugin, empty for the default
  int exitCode = 0;

  // Loads the plug-in or reports why not (exit code 1).
  bool LoadPlugin(Plugin& plugin);
};

// Prepares the plug-in against `dataFolder`; on failure prints why on standard error, with a
// hint when one applies (see PrepareHint).
bool PrepareOrReport(const Plugin& plugin, const std::string& dataFolder);

// After a failed preparation: one line saying what to do when the folder text lacks its trailing
// separator or the folder holds plain X.csv tables without X.csv.enc; empty otherwise.
std::string PrepareHint(const std::string& dataFolder);

void AddInfoCommand(CLI::App& app, CommandContext& context);
void AddProcessCommand(CLI::App& app, CommandContext& context);
void AddSchemaCommand(CLI::App& app, CommandContext& context);
void AddCheckCommand(CLI::App& app, CommandContext& context);
void AddRefdataCommand(CLI::App& app, CommandContext& context);
void AddGroupCommand(CLI::App& app, CommandContext& context);
void AddTableCommand(CLI::App& app, CommandContext& context);
void AddExplainCommand(CLI::App& app, CommandContext& context);
void AddServeCommand(CLI::App& app, CommandContext& context);

}  // namespace veltra::tool
