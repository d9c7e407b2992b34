#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "cli/command.h"
#include "cli/picture_helper.h"

namespace lemvo {

// Every subcommand of lemvo-cli, in the order the usage text lists them.
std::span<const CommandDefinition* const> Commands();

// The full usage text, for --help: every command's usage line, then the
// options of each command.
std::string UsageText();

// The help lines of every option `command` takes, as OptionHelpText writes them.
std::string CommandOptionsText(const CommandDefinition& command);

// A command's --help: its usage line and every option it takes.
std::string CommandHelpText(const CommandDefinition& command);

// Runs a command line that draws a picture (CommandDefinition::drawsPicture):
// the command, the whole command line with its name first, and its parsed
// arguments. lemvo-cli hands it to the helper program (RunPictureHelper); the
// helper draws it itself (plot/picture_commands.h).
using PictureRunner = int (*)(const CommandDefinition& command, std::span<const std::string> words,
                              const Arguments& args, std::ostream& out, std::ostream& err);

// Runs lemvo-cli on its arguments (without the program name): finds the
// subcommand, parses its arguments and runs it, or has `pictures` run it when
// it draws. Results go to `out`, messages to `err`; returns the exit code.
int RunLemvoCli(std::span<const std::string> words, std::ostream& out, std::ostream& err,
                PictureRunner pictures = RunPictureHelper);

}  // namespace lemvo
