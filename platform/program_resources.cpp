#include "platform/program_resources.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Registers the files that platform/CMakeLists.txt embeds (Q_INIT_RESOURCE has
// to be used outside any namespace).
static void RegisterEmbeddedFiles() {
    Q_INIT_RESOURCE(lemvo_resources);
}

namespace lemvo {

namespace {

constexpr std::string_view kEmbeddedScript = ":/lemvo/resources/lemvo.rc";
constexpr std::string_view kEmbeddedScriptName = "lemvo.rc";

ResourceScript LoadProgramResources() {
    InitProgramResources();
    QFile file(
        QString::fromUtf8(kEmbeddedScript.data(), static_cast<qsizetype>(kEmbeddedScript.size())));
    if (!file.open(QIODevice::ReadOnly)) {
        throw ResourceScriptError(std::string(kEmbeddedScriptName), 0,
                                  "the embedded resource script is missing");
    }
    const QByteArray bytes = file.readAll();
    return ParseResourceScript(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        kEmbeddedScriptName);
}

}  // namespace

const ResourceScript& EmbeddedResources() {
    static const ResourceScript script = LoadProgramResources();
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
