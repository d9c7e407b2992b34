#pragma once

#include "cli/command.h"

namespace lemvo {

// lemvo-cli pattern FILE [--block N] [--json]: what the pattern reader finds in a
// measured pattern: format, scan, points, 2θ range and step, the wavelength and
// where it came from, the range of the counts.
extern const CommandDefinition kPatternCommand;

int RunPatternCommand(const Arguments& args, std::ostream& out, std::ostream& err);

// Reads the --block option: a scan number from 1; nullopt when it is not one.
std::optional<int> ParseBlockArgument(std::string_view text);

}  // namespace lemvo
