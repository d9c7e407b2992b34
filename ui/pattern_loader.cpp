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
    const PatternReaderModule& readers = LoadedPatternReaders();
    if (readers.read == nullptr) {
        error = path + ": the pattern readers cannot be loaded: " + readers.failure;
        return false;
    }
    return readers.read(path, options, pattern, error);
}

bool ReadPatternData(std::string_view data, const std::string& name, const PatternOptions& options,
                     Pattern& pattern, std::string& error) {
    const PatternReaderModule& readers = LoadedPatternReaders();
    if (readers.readData == nullptr) {
        error = name + ": the pattern readers cannot be loaded: " + readers.failure;
        return false;
    }
    return readers.readData(data, name, options, pattern, error);
}

std::string_view PatternFileGlobs() {
    // Without the readers every file is offered; opening one then says why it
    // cannot be read.
    const PatternReaderModule& readers = LoadedPatternReaders();
    return readers.globs != nullptr ? std::string_view(readers.globs()) : std::string_view("*");
}

}  // namespace lemvo
