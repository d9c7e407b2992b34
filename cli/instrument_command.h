#pragma once

#include "cli/command.h"

namespace lemvo {

// lemvo-cli instrument STANDARD [-o OUT.instrument] [--json]: the instrument
// profile of a standard's peaks (a peak set file or a peak table of positions
// and FWHM in °2θ), shown and written as an instrument file for --instrument.
extern const CommandDefinition kInstrumentCommand;

int RunInstrumentCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
