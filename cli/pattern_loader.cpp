// lemvo-cli's ReadPatternFile: the readers live in a module (cli/pattern_module.cpp)
// loaded the first time a command reads a pattern, so that the commands that
// read none start without the readers' libraries. The tests, the helper
// lemvo-plot and the window program link the readers themselves.

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>

#include "cli/pattern_module.h"
#include "cli/program_module.h"
#include "files/standard_input.h"

namespace lemvo {

namespace {

struct LoadedReaders {
    ModuleReadPatternFile read = nullptr;
    ModuleReadPatternData readData = nullptr;
    std::string failure;  // why the module could not be used
};

LoadedReaders Load() {
    LoadedReaders loaded;
    void* module = OpenProgramModule(kPatternModuleName, loaded.failure);
    if (module == nullptr) {
        return loaded;
    }
    const auto version = reinterpret_cast<ModuleVersion>(::dlsym(module, "LemvoModuleVersion"));
    const auto read =
        reinterpret_cast<ModuleReadPatternFile>(::dlsym(module, "LemvoModuleReadPatternFile"));
    const auto readData =
        reinterpret_cast<ModuleReadPatternData>(::dlsym(module, "LemvoModuleReadPatternData"));
    if (version == nullptr || read == nullptr || readData == nullptr ||
        version() != kPatternModuleVersion) {
        loaded.failure = std::string(kPatternModuleName) + " is of another build";
        return loaded;
    }
    // The module stays loaded to the end of the program.
    loaded.read = read;
    loaded.readData = readData;
    return loaded;
}

const LoadedReaders& Readers() {
    static const LoadedReaders readers = Load();  // once, also with several threads
    return readers;
}

}  // namespace

bool ReadPatternFile(const std::string& path, const PatternOptions& options, Pattern& pattern,
                     std::string& error) {
    const LoadedReaders& readers = Readers();
    if (readers.read == nullptr) {
        error = path + ": the pattern readers cannot be loaded: " + readers.failure;
        return false;
    }
    // "-" is standard input, read whole (files/standard_input.h).
    if (IsStandardInputName(path)) {
        const StandardInput& input = ReadStandardInput();
        if (!input.ok) {
            error = path + ": cannot read standard input: " + std::strerror(input.error);
            return false;
        }
        return readers.readData(input.bytes, path, options, pattern, error);
    }
    return readers.read(path, options, pattern, error);
}

}  // namespace lemvo
