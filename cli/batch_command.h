#pragma once

#include "cli/command.h"

namespace lemvo {

// lemvo-cli batch FILE... [--d1 X] [--d2 Y] [--orders 1,2,5|all] [--refine]
//   [--wavelength L] [--instrument FILE | --instrument-breadth B] [--csv | --json]:
// one row per peak set file, peak table or measured pattern (by the names of
// the pattern formats no table shares: .raw .uxd .xrdml .rd .sd .udf .cpi .xy,
// compressed .gz .bz2; their basal peaks fitted with D1 and D2) with the fit,
// the mean size and its interval, and with --refine the best pair. A file that fails gets its
// reason as its status and the batch goes on; the exit status is 1 if any failed.
extern const CommandDefinition kBatchCommand;

int RunBatchCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
