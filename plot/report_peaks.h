#pragma once

#include <iosfwd>

#include "cli/arguments.h"

namespace lemvo {

// The peaks command with --plot or --report (run in lemvo-plot): its table or
// JSON as lemvo-cli prints them, the --plot picture, and the one-page report
// of the pattern's breadth–Q analysis as PDF or HTML by the extension of the
// --report file. Names with the wrong extension are refused before anything
// is read or written.
int RunPeaksDrawingCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
