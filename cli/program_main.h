#pragma once

#include "cli/lemvo_cli.h"

namespace lemvo {

// The whole of a program that runs lemvo-cli command lines (lemvo-cli itself,
// and its picture helper with `pictures` of its own): the arguments after the
// program name, the results on standard output and the messages on standard
// error. A listing that could not be written in full (a full disk, a closed
// pipe) and an exception fail with one line; returns the exit status.
int RunProgramMain(int argc, char** argv, PictureRunner pictures = RunPictureHelper);

}  // namespace lemvo
