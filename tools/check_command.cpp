// check: prepares the plug-in against a reference folder and says whether that worked.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"

namespace veltra::tool {

void AddCheckCommand(CLI::App& app, CommandContext& context) {
  CLI::App* check = app.add_subcommand("check", "Prepare against a reference folder and report");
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
  });
}

}  // namespace veltra::tool
