#pragma once

#include <string>

namespace lemvo {

// A module of lemvo-cli's own (a shared object it loads on first use, so that
// the commands that do not need its libraries start without them), looked for
// beside the program (the build tree), then in the package's module folder
// relative to the program (cli/CMakeLists.txt), and opened. The handle stays
// open to the end of the program; nullptr with `failure` saying why.
void* OpenProgramModule(const std::string& name, std::string& failure);

}  // namespace lemvo
