#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/arguments.h"

namespace lemvo {

// The options that name a file a command writes. Every other file a command
// line names (its operands, --instrument) is read.
inline constexpr std::string_view kOutputOptions[] = {"-o", "--surface", "--plot", "--report"};

// Whether the command line of `command` has an output that would replace one
// of its inputs, or two outputs that name one file, compared as files (by
// device and inode, links followed), not as names. Gives the message naming
// both, or nothing when every output is a file of its own. Run before
// anything is read or written, so a refused command line changes nothing.
//
// One replacement is an update, not a loss: fit and refine -o writing the
// peak set file (.pks) they read, whose lines go back as they were read with
// the resulting D1 and D2.
std::optional<std::string> FindOutputClash(std::string_view command, const Arguments& args);

}  // namespace lemvo
