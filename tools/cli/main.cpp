// veltra: the command line host of the Veltra grouper plug-in.
#include <CLI/CLI.hpp>

#include "batch/output_file.h"
#include "cli/commands.h"

int main(int argc, char** argv) {
  veltra::tool::CommandContext context;
  context.keys.TakeFromEnvironment();
  veltra::tool::InstallTemporaryCleanup();
  CLI::App app{"Veltra casemix grouper: groups activity records with the Veltra plug-in.",
               "veltra"};
  app.require_subcommand(1);
  app.fallthrough();  // --plugin may come after the subcommand too
  app.set_version_flag("--version", std::string("veltra ") + VELTRA_VERSION,
                       "Show the release number and exit");
  app.add_option("--plugin", context.pluginPath,
                 "Path of the plug-in library (default: libveltra_1718.so next to veltra)");
  app.add_option("--key-file", context.keyFile,
                 "File holding the reference data key (its owner's only: chmod 600); else the "
                 "file VELTRA_REFERENCE_DATA_KEY_FILE names, else VELTRA_REFERENCE_DATA_KEY, else "
                 "the shipped key. The key is never shown.");
  veltra::tool::AddInfoCommand(app, context);
  veltra::tool::AddProcessCommand(app, context);
  veltra::tool::AddSchemaCommand(app, context);
  veltra::tool::AddCheckCommand(app, context);
  veltra::tool::AddRefdataCommand(app, context);
  veltra::tool::AddGroupCommand(app, context);
  veltra::tool::AddTableCommand(app, context);
  veltra::tool::AddExplainCommand(app, context);
  veltra::tool::AddCompareCommand(app, context);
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
