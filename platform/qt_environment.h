#pragma once

#include "platform/program_environment.h"

namespace lemvo {

// The environment of the program on screen: Qt's message boxes and file
// dialogs, modal runs left to the user, and the resource script embedded in
// the binary.
ProgramEnvironment& QtEnvironment();

}  // namespace lemvo
