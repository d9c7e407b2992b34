#pragma once

#include "cli/command.h"

namespace lemvo {

// lemvo-cli plot FILE.pks -o OUT.svg|png|pdf [--orders 1,2,5|all] [--d1 X] [--d2 Y]
// [--width N]: the breadth-Q picture of the analysis window, drawn at target
// width N (default 500) and saved in the format of OUT's extension. Every plot
// command line draws, so lemvo-plot runs it (plot/plot_picture.h).
extern const CommandDefinition kPlotCommand;

inline constexpr int kPlotDefaultWidth = 500;
// Widths the drawing can map (from 8) up to a picture of about 10000 x 6000.
inline constexpr int kPlotMinWidth = 8;
inline constexpr int kPlotMaxWidth = 10000;

}  // namespace lemvo
