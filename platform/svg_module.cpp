/*
 * Loads the SVG module and keeps its entry points as typed function pointers for the whole
 * program.
 */
#include "platform/svg_module.h"

#include <vector>

#include "analysis/program_module.h"

namespace lemvo {

SvgModule LoadSvgModule(const std::string& name) {
    SvgModule loaded;
    const std::vector<void*> entries =
        OpenProgramModule(name, "LemvoSvgModuleVersion", kSvgModuleVersion,
                          {"LemvoSvgModuleNewWriter", "LemvoSvgModuleReadDrawing"}, loaded.failure);
    if (entries.empty()) {
        return loaded;
    }
    // The indexes follow the order of the names passed above; change both together.
    loaded.newWriter = reinterpret_cast<ModuleNewSvgWriter>(entries[0]);
    loaded.readDrawing = reinterpret_cast<ModuleReadSvgDrawing>(entries[1]);
    return loaded;
}

const SvgModule& LoadedSvgModule() {
    // The static also keeps a failed load, so later calls do not retry.
    static const SvgModule module = LoadSvgModule(kSvgModuleName);
    return module;
}

}  // namespace lemvo
