// group: batch grouping of CSV activity files.
#include "commands.h"

namespace veltra::tool {

void AddGroupCommand(CLI::App&, CommandContext&) {}

}  // namespace veltra::tool
