#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pattern/pattern_reader.h"

namespace lemvo {

// The module of the pattern readers (cli/pattern_module.cpp) that lemvo-cli
// and the window program load the first time they read a pattern, so that
// their start does not pay for the readers' libraries (xylib, libzip, bzip2,
// expat): its file name, found beside the program in the build and in the
// package's module folder relative to the program when installed
// (analysis/program_module), and the entry points it exports (C names, C++ types: both
// sides are built from one tree, with one standard library).
inline constexpr const char* kPatternModuleName = "lemvo-pattern-readers.so";
// Raised whenever Pattern, PatternOptions or the entry points change, so that
// a module of another build is refused instead of misread
// (analysis/program_module); the module's LemvoModuleVersion returns it.
inline constexpr int kPatternModuleVersion = 3;

using ModuleReadPatternFile = bool (*)(const std::string& path, const PatternOptions& options,
                                       Pattern& pattern, std::string& error);
using ModuleReadPatternData = bool (*)(std::string_view data, const std::string& name,
                                       const PatternOptions& options, Pattern& pattern,
                                       std::string& error);
using ModulePatternFileGlobs = const char* (*)();

// The module's entry points, or why it could not be used (then all are null).
struct PatternReaderModule {
    ModuleReadPatternFile read = nullptr;
    ModuleReadPatternData readData = nullptr;
    ModulePatternFileGlobs globs = nullptr;
    std::string failure;
};

// Loads the module on the first call (once, also with several threads) and
// keeps it to the end of the program.
const PatternReaderModule& LoadedPatternReaders();

// Bytes a read takes from memory instead of from a file: true with them in
// `bytes` (kept until the read is done), or false with `error` saying why.
using HeldPatternBytes = std::function<bool(std::string_view& bytes, std::string& error)>;

// Reads the pattern file at `path` through the module, or, with `held`, the
// bytes it gives under the name `path`. Without the module: false with
// "PATH: the pattern readers cannot be loaded: WHY", before `held` is asked,
// so that standard input is not read for a read that cannot be done.
bool ReadPatternWithModule(const std::string& path, const PatternOptions& options, Pattern& pattern,
                           std::string& error, const HeldPatternBytes& held = {});

}  // namespace lemvo
