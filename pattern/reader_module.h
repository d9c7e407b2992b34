#pragma once

#include <string>
#include <string_view>

#include "pattern/pattern_reader.h"

namespace lemvo {

// The module of the pattern readers that lemvo-cli loads on first use: its
// file name, found beside the program in the build and in the package's
// module folder (cli/CMakeLists.txt) relative to the program when installed,
// and the entry points it exports (C names, C++ types: both sides are built
// from one tree, with one standard library).
inline constexpr const char* kPatternModuleName = "lemvo-pattern-readers.so";
// Raised whenever Pattern, PatternOptions or the entry points change, so that
// a module of another build is refused instead of misread.
inline constexpr int kPatternModuleVersion = 2;

using ModuleReadPatternFile = bool (*)(const std::string& path, const PatternOptions& options,
                                       Pattern& pattern, std::string& error);
using ModuleReadPatternData = bool (*)(std::string_view data, const std::string& name,
                                       const PatternOptions& options, Pattern& pattern,
                                       std::string& error);
using ModuleVersion = int (*)();

}  // namespace lemvo
