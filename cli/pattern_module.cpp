// The pattern readers as a module of their own, which lemvo-cli and the window
// program load the first time they read a measured pattern
// (analysis/reader_module): the readers' libraries (xylib, zlib, bzip2,
// expat) then cost nothing at the start of a command or a window that reads
// none. The zip archives of BRML and RASX are opened through a module of
// their own again (cli/zip_archive_loader.cpp), so that libzip is loaded only
// for them.

#include "analysis/reader_module.h"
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

extern "C" __attribute__((visibility("default"))) const char* LemvoModulePatternFileGlobs() {
    // The view is of a whole string kept to the end of the program, so it ends
    // in a null.
    return lemvo::PatternFileGlobs().data();
}

extern "C" __attribute__((visibility("default"))) int LemvoModuleVersion() {
    return lemvo::kPatternModuleVersion;
}
