// veltra: the command line host of the Veltra grouper plug-in.
#include <CLI/CLI.hpp>

#include "cli/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Veltra casemix grouper: groups activity records with the Veltra plug-in.",
               "veltra"};
  app.require_subcommand(1);
  app.fallthrough();  // --plugin may come after the subcommand too
  app.set_version_flag("--version", std::string("veltra ") + VELTRA_VERSION,
                       "Show the release number and exit");
  veltra::tool::CommandContext context;
  app.add_option("--plugin", context.pluginPath,
                 "Path of the plug-in library (default: libveltra_1718.so next to veltra)");
  veltra::tool::AddInfoCommand(app, context);
  veltra::tool::AddProcessCommand(app, context);
  veltra::tool::AddSchemaCommand(app, context);
  veltra::tool::AddCheckCommand(app, context);
  veltra::tool::AddRefdataCommand(app, context);
  veltra::tool::AddGroupCommand(app, context);
  veltra::tool::AddTableCommand(app, context);
  veltra::tool::AddExplainCommand(app, context);
  veltra::tool::AddServeCommand(app, context);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return 2;
  }
  return context.exitCode;
}
