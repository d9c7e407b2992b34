#include "cli/plot_command.h"

#include <array>

namespace lemvo {

namespace {

constexpr std::array<OptionDefinition, 5> kPlotOptions{{
    {"--orders", true},
    {"--d1", true},
    {"--d2", true},
    {"-o", true},
    {"--width", true},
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
