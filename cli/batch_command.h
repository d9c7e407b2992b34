#pragma once

#include "cli/command.h"

namespace lemvo {

// lemvo-cli batch FILE... [--d1 X] [--d2 Y] [--orders 1,2,5|all] [--refine]
//   [--wavelength L] [--instrument FILE | --instrument-breadth B] [--csv | --json]:
// one row per peak set file or peak table with the fit, the mean size and its
// interval, and with --refine the best pair. A file that fails gets its reason
// as its status and the batch goes on; the exit status is 1 if any failed.
extern const CommandDefinition kBatchCommand;

int RunBatchCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
