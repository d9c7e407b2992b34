/*
 * Loads the pattern reader module once per process and sends each read through its entry points.
 * Load turns the untyped addresses into typed pointers, LoadedPatternReaders keeps the result, and
 * ReadPatternWithModule chooses between reading a file and reading bytes from memory.
 */
#include "analysis/reader_module.h"

#include <vector>

#include "analysis/program_module.h"

namespace lemvo {

namespace {

PatternReaderModule Load() {
    PatternReaderModule loaded;
    // The order of these names must match the indices cast below; the casts check nothing, so a
    // swap would call a function with the wrong signature.
    const std::vector<void*> entries = OpenProgramModule(
        kPatternModuleName, "LemvoModuleVersion", kPatternModuleVersion,
        {"LemvoModuleReadPatternFile", "LemvoModuleReadPatternData", "LemvoModulePatternFileGlobs"},
        loaded.failure);
    if (entries.empty()) {
        return loaded;
    }
    loaded.read = reinterpret_cast<ModuleReadPatternFile>(entries[0]);
    loaded.readData = reinterpret_cast<ModuleReadPatternData>(entries[1]);
    loaded.globs = reinterpret_cast<ModulePatternFileGlobs>(entries[2]);
    return loaded;
}

}  // namespace

const PatternReaderModule& LoadedPatternReaders() {
    // A failed load is kept too: later calls get the same failure text without another try.
    static const PatternReaderModule readers = Load();
    return readers;
}

bool ReadPatternWithModule(const std::string& path, const PatternOptions& options, Pattern& pattern,
                           std::string& error, const HeldPatternBytes& held) {
    const PatternReaderModule& readers = LoadedPatternReaders();
    // Testing `read` alone is enough, because Load sets all three pointers or none.
    if (readers.read == nullptr) {
        error = path + ": the pattern readers cannot be loaded: " + readers.failure;
        return false;
    }
    if (!held) {
        return readers.read(path, options, pattern, error);
    }
    // A view only: the memory behind it must last until readData returns.
    std::string_view bytes;
    if (!held(bytes, error)) {
        return false;
    }
    return readers.readData(bytes, path, options, pattern, error);
}

}  // namespace lemvo
