#pragma once

#include <iosfwd>

#include "cli/arguments.h"

namespace lemvo {

// The plot command (cli/plot_command.h) with its drawing: the peak set file's
// fit recorded by DrawPlot and saved as SVG, PNG or PDF.
int RunPlotCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
