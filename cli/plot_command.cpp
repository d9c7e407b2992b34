/*
 * Declares the plot command: its options, its usage line and a test that marks every command line
 * as drawing. It has a null pointer where the q and refine commands name their run function.
 */
#include "cli/plot_command.h"

#include <array>

#include "cli/common_options.h"

namespace lemvo {

namespace {

constexpr std::array<OptionDefinition, 5> kPlotOptions{{
    kOrdersOption,
    kD1Option,
    kD2Option,
    {"-o", true, "OUT.svg|png|pdf", "the picture to draw (SVG, PNG or PDF by the extension)"},
    {"--width", true, "N", "the picture's width in pixels (default 500)"},
}};

bool AlwaysDraws(const Arguments& /*args*/) {
    return true;
}

}  // namespace

const CommandDefinition kPlotCommand{
    "plot",
    "plot FILE.pks -o OUT.svg|png|pdf [--orders 1,2,5|all] [--d1 X] [--d2 Y] [--width N]",
    1,
    1,
    kPlotOptions,
    nullptr,
    AlwaysDraws};

}  // namespace lemvo
