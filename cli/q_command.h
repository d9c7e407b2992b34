#pragma once

#include "cli/command.h"

namespace lemvo {

// lemvo-cli q D1 D2 [--json]: the Q value of each order and the broadening
// ranking for a pair of d-spacings, as the main dialog shows them.
extern const CommandDefinition kQCommand;

int RunQCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
