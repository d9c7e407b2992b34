#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace lemvo {

// A module of the programs' own (a shared object that lemvo-cli or the window
// program loads on first use, so that what does not need its libraries starts
// without them), looked for beside the program (the build tree), then in the
// package's module folder relative to the program (analysis/CMakeLists.txt),
// and opened. Both sides are built from one tree with one standard library,
// so the entry points have C names and C++ types; what keeps a module of
// another build from being misread is its build number: the function
// `versionEntry` (an `int ()`) returns the number the module was built with,
// raised whenever its entry points or the types they take change, and it must
// be `version`, the number this program was built with.
//
// The addresses of `entries` in their order, the module staying open to the
// end of the program; or an empty list with `failure` saying why ("NAME is of
// another build" when the number differs or an entry point is missing).
std::vector<void*> OpenProgramModule(const std::string& name, const char* versionEntry, int version,
                                     std::initializer_list<const char*> entries,
                                     std::string& failure);

}  // namespace lemvo
