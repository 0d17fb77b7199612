// refdata: encipher and decipher reference files.
#include "commands.h"

namespace veltra::tool {

void AddRefdataCommand(CLI::App& app, CommandContext&) {
  CLI::App* refdata = app.add_subcommand("refdata", "Encipher or decipher reference files");
  refdata->require_subcommand(1);
}

}  // namespace veltra::tool
