#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "cli/command.h"

namespace lemvo {

// Every subcommand of lemvo-cli, in the order the usage text lists them.
std::span<const CommandDefinition* const> Commands();

// The full usage text, for --help.
std::string UsageText();

// Runs lemvo-cli on its arguments (without the program name): finds the
// subcommand, parses its arguments and runs it. Results go to `out`, messages to
// `err`; returns the exit code.
int RunLemvoCli(std::span<const std::string> words, std::ostream& out, std::ostream& err);

}  // namespace lemvo
