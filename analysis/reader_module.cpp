#include "analysis/reader_module.h"

#include <dlfcn.h>

#include "analysis/program_module.h"

namespace lemvo {

namespace {

PatternReaderModule Load() {
    PatternReaderModule loaded;
    void* module = OpenProgramModule(kPatternModuleName, loaded.failure);
    if (module == nullptr) {
        return loaded;
    }
    const auto version = reinterpret_cast<ModuleVersion>(::dlsym(module, "LemvoModuleVersion"));
    const auto read =
        reinterpret_cast<ModuleReadPatternFile>(::dlsym(module, "LemvoModuleReadPatternFile"));
    const auto readData =
        reinterpret_cast<ModuleReadPatternData>(::dlsym(module, "LemvoModuleReadPatternData"));
    const auto globs =
        reinterpret_cast<ModulePatternFileGlobs>(::dlsym(module, "LemvoModulePatternFileGlobs"));
    if (version == nullptr || read == nullptr || readData == nullptr || globs == nullptr ||
        version() != kPatternModuleVersion) {
        loaded.failure = std::string(kPatternModuleName) + " is of another build";
        return loaded;
    }
    // The module stays loaded to the end of the program.
    loaded.read = read;
    loaded.readData = readData;
    loaded.globs = globs;
    return loaded;
}

}  // namespace

const PatternReaderModule& LoadedPatternReaders() {
    static const PatternReaderModule readers = Load();
    return readers;
}

}  // namespace lemvo
