#pragma once

#include <string>

namespace lemvo {

// A module of the programs' own (a shared object that lemvo-cli or the window
// program loads on first use, so that what does not need its libraries starts
// without them), looked for beside the program (the build tree), then in the
// package's module folder relative to the program (analysis/CMakeLists.txt),
// and opened. The handle stays
// open to the end of the program; nullptr with `failure` saying why.
void* OpenProgramModule(const std::string& name, std::string& failure);

}  // namespace lemvo
