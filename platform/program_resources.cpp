#include "platform/program_resources.h"

#include <QtGlobal>

// Registers the files that platform/CMakeLists.txt embeds (Q_INIT_RESOURCE has
// to be used outside any namespace).
static void RegisterEmbeddedFiles() {
    Q_INIT_RESOURCE(lemvo_resources);
}

namespace lemvo {

const ResourceScript& EmbeddedResources() {
    static const ResourceScript script = CompiledProgramResources();
    return script;
}

void InitProgramResources() {
    static const bool registered = [] {
        RegisterEmbeddedFiles();
        return true;
    }();
    (void)registered;
}

std::string ProgramResourcePath(std::string_view fileName) {
    return ":/lemvo/resources/" + std::string(fileName);
}

}  // namespace lemvo
