// The pattern readers as a module of their own, which lemvo-cli loads the
// first time a command reads a measured pattern (cli/pattern_loader.cpp): the
// readers' libraries (xylib, zlib, bzip2, expat) then cost nothing at the start
// of a command that reads none.

#include "cli/pattern_module.h"

#include "pattern/pattern_reader.h"

extern "C" __attribute__((visibility("default"))) bool LemvoModuleReadPatternFile(
    const std::string& path, const lemvo::PatternOptions& options, lemvo::Pattern& pattern,
    std::string& error) {
    return lemvo::ReadPatternFile(path, options, pattern, error);
}

extern "C" __attribute__((visibility("default"))) bool LemvoModuleReadPatternData(
    std::string_view data, const std::string& name, const lemvo::PatternOptions& options,
    lemvo::Pattern& pattern, std::string& error) {
    return lemvo::ReadPatternData(data, name, options, pattern, error);
}

extern "C" __attribute__((visibility("default"))) int LemvoModuleVersion() {
    return lemvo::kPatternModuleVersion;
}
