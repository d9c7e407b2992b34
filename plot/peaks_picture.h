#pragma once

#include <iosfwd>

#include "cli/arguments.h"

namespace lemvo {

// The peaks command with --plot: its table or JSON as lemvo-cli prints them,
// then the pattern with the fits, the order markers and the residual saved as
// SVG, PNG or PDF by the extension of the --plot file.
int RunPeaksPictureCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
