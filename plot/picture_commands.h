#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/command.h"

namespace lemvo {

// lemvo-plot is the half of lemvo-cli that loads Qt: lemvo-cli hands it every
// command line that draws a picture, so the other command lines start without
// the window platform.
//
// How a picture command is routed; to add one (a new command or a picture option
// of an existing one):
//   1. cli/: the command's CommandDefinition gets a `drawsPicture` test that is
//      true for the command lines that draw (for `plot` always; for an option
//      such as `--plot OUT`, whether the arguments have it). lemvo-cli then runs
//      those command lines in lemvo-plot (cli/picture_helper.h) and everything
//      else itself.
//   2. plot/: a file pair with the function that runs the whole command line,
//      its text output included (it may call the command's own run function for
//      that), and draws and saves the picture; then one row for it in
//      kPictureCommands (picture_commands.cpp), under the command's name.
// lemvo-plot parses the command line with the same definitions as lemvo-cli,
// so usage texts and messages are lemvo-cli's; its picture commands run with
// one offscreen GUI application, made before the first of them runs.
struct PictureCommand {
    std::string_view name;  // the command's name in lemvo-cli
    CommandFunction run;
};

// Every command of lemvo-cli that can draw, with the function that draws it.
std::span<const PictureCommand> PictureCommands();

// The picture runner of lemvo-plot: runs the picture command of the command's
// name in this process. A command without one is a failure (exit 1).
int RunPictureCommand(const CommandDefinition& command, std::span<const std::string> words,
                      const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
