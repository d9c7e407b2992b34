#include "platform/svg_module.h"

#include <dlfcn.h>

#include "analysis/program_module.h"

namespace lemvo {

SvgModule LoadSvgModule(const std::string& name) {
    SvgModule loaded;
    void* module = OpenProgramModule(name, loaded.failure);
    if (module == nullptr) {
        return loaded;
    }
    const auto version =
        reinterpret_cast<SvgModuleVersion>(::dlsym(module, "LemvoSvgModuleVersion"));
    const auto newWriter =
        reinterpret_cast<ModuleNewSvgWriter>(::dlsym(module, "LemvoSvgModuleNewWriter"));
    const auto readDrawing =
        reinterpret_cast<ModuleReadSvgDrawing>(::dlsym(module, "LemvoSvgModuleReadDrawing"));
    if (version == nullptr || newWriter == nullptr || readDrawing == nullptr ||
        version() != kSvgModuleVersion) {
        loaded.failure = name + " is of another build";
        return loaded;
    }
    loaded.newWriter = newWriter;
    loaded.readDrawing = readDrawing;
    return loaded;
}

const SvgModule& LoadedSvgModule() {
    static const SvgModule module = LoadSvgModule(kSvgModuleName);
    return module;
}

}  // namespace lemvo
