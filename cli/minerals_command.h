#pragma once

#include "cli/command.h"

namespace lemvo {

// lemvo-cli minerals [FILE] [--json]: the records of the mineral list
// (minerals.dat in the current directory unless FILE names another), slot by
// slot as the main dialog loads them into its component lists.
extern const CommandDefinition kMineralsCommand;

int RunMineralsCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
