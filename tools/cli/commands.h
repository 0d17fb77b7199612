// The subcommands of the veltra host command. Each Add*Command registers its subcommand on the
// application; when the subcommand runs, its callback stores the exit code in the context
// (0 success, 1 failure; usage errors are reported by the parser with 2).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "batch/plugin_loader.h"
#include "cli/key_setting.h"

namespace veltra::tool {

struct CommandContext {
  std::string pluginPath;  // --plugin, empty for the default
  std::string keyFile;     // --key-file, empty for none
  KeySetting keys;
  int exitCode = 0;

  // Loads the plug-in and hands it the key of this run, or reports why not (exit code 1; 2 for
  // a key file that cannot be used).
  bool LoadPlugin(Plugin& plugin);
  // The key of this run (see KeySetting), or null after reporting why not (exit code 2).
  const SecretBytes* Key();
  // Opens `folder` as a grouper of the handle interface with the key of this run (after a
  // successful LoadPlugin); null with `error` saying why.
  veltra_grouper* OpenGrouper(const Plugin& plugin, const std::string& folder,
                              veltra_error& error) const;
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
void AddCompareCommand(CLI::App& app, CommandContext& context);
void AddServeCommand(CLI::App& app, CommandContext& context);

}  // namespace veltra::tool
