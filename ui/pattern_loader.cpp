// The window program's pattern readers: they live in a module
// (cli/pattern_module.cpp) loaded the first time a window reads a pattern or
// offers pattern files (analysis/reader_module), so that the program's start
// does not pay for the readers' libraries. Linked into the program alone
// (ui/CMakeLists.txt); the window tests link the readers themselves.

#include <string>
#include <string_view>

#include "analysis/reader_module.h"

namespace lemvo {

bool ReadPatternFile(const std::string& path, const PatternOptions& options, Pattern& pattern,
                     std::string& error) {
    return ReadPatternWithModule(path, options, pattern, error);
}

bool ReadPatternData(std::string_view data, const std::string& name, const PatternOptions& options,
                     Pattern& pattern, std::string& error) {
    return ReadPatternWithModule(name, options, pattern, error,
                                 [data](std::string_view& bytes, std::string&) {
                                     bytes = data;
                                     return true;
                                 });
}

std::string_view PatternFileGlobs() {
    // Without the readers every file is offered; opening one then says why it
    // cannot be read.
    const PatternReaderModule& readers = LoadedPatternReaders();
    return readers.globs != nullptr ? std::string_view(readers.globs()) : std::string_view("*");
}

}  // namespace lemvo
