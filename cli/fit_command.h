#pragma once

#include "cli/command.h"

namespace lemvo {

// lemvo-cli fit FILE.pks [--orders 1,2,5|all] [--d1 X] [--d2 Y] [-o OUT.pks] [--json]:
// the breadth-Q fit of a peak set file, as the analysis dialog computes it.
extern const CommandDefinition kFitCommand;

int RunFitCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
