/*
 * Shows help documents embedded in the program as Markdown in one text browser window. An index
 * request turns the help file name into a stem, the stem into a resource path, and puts that
 * document into a viewer that is reused while visible and otherwise created. The viewer pointer
 * and the path of its document are shared state: a new viewer starts with an empty path, so its
 * text is loaded even if the previous window showed the same document.
 */
#include "platform/help_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>

#include <string>

#include "platform/message_box.h"
#include "platform/program_environment.h"
#include "platform/program_resources.h"
#include "platform/system_text.h"

namespace lemvo {

namespace {

// Becomes null by itself when the window is destroyed after the user closes it, so it needs no
// close handler.
QPointer<QTextBrowser> gViewer;
QString gViewerDocument;  // resource path of the document the viewer shows

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = LowerAscii(c);
    }
    return out;
}

// "C:\\help\\Lemvo.HLP" -> "lemvo"; empty when the name is no help file name.
std::string HelpFileStem(std::string_view helpFile) {
    const std::size_t slash = helpFile.find_last_of("/\\");
    const std::string name =
        Lower(slash == std::string_view::npos ? helpFile : helpFile.substr(slash + 1));
    constexpr std::string_view kExtension = ".hlp";
    // The "<=" also refuses a bare ".hlp", so a name that passes has at least one character before
    // the extension.
    if (name.size() <= kExtension.size() ||
        name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0) {
        return {};
    }
    const std::string stem = name.substr(0, name.size() - kExtension.size());
    // Only plain names can name an embedded document.
    for (const char c : stem) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) {
            return {};
        }
    }
    return stem;
}

QString DocumentPath(const std::string& stem) {
    const std::string document = stem == "lemvo" ? "help" : stem;
    return QString::fromStdString(":/lemvo/docs/" + document + ".md");
}

// The stem must not be empty, because its first character is changed in place: "lemvo" gives
// "Lemvo Help".
QString ViewerCaption(const std::string& stem) {
    QString name = QString::fromStdString(stem);
    name[0] = name[0].toUpper();
    return name + QStringLiteral(" Help");
}

void DeleteViewer() {
    delete gViewer.data();
    gViewerDocument.clear();
}

QTextBrowser* OpenViewer() {
    if (gViewer != nullptr && gViewer->isVisible()) {
        return gViewer;
    }
    // A viewer the user has closed is on its way out (deleted on close).
    auto* viewer = new QTextBrowser;
    viewer->setObjectName(QStringLiteral("lemvoHelpViewer"));
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // The viewer neither keeps the program running nor ends it.
    viewer->setAttribute(Qt::WA_QuitOnClose, false);
    viewer->setOpenExternalLinks(true);
    viewer->resize(620, 700);
    // A static initializer runs once, so the routine is registered once however many viewers are
    // opened.
    static const bool cleanupRegistered = [] {
        qAddPostRoutine(DeleteViewer);  // before the application object goes
        return true;
    }();
    (void)cleanupRegistered;
    gViewer = viewer;
    gViewerDocument.clear();
    return viewer;
}

bool ShowIndex(HWND caller, std::string_view helpFile) {
    InitProgramResources();
    const std::string stem = HelpFileStem(helpFile);
    QFile file(stem.empty() ? QString() : DocumentPath(stem));
    if (stem.empty() || !file.open(QIODevice::ReadOnly)) {
        MessageBox(caller, "Cannot find the help file " + std::string(helpFile) + ".", "Help",
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Reached only after the document could be opened, so a request for a missing one leaves an
    // open viewer as it was.
    QTextBrowser* viewer = OpenViewer();
    // The same document is not parsed again; moving the cursor below still brings it back to its
    // start.
    if (gViewerDocument != file.fileName()) {
        viewer->setMarkdown(FromSystemText(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
        gViewerDocument = file.fileName();
    }
    const QString caption = ViewerCaption(stem);
    viewer->setWindowTitle(caption);
    viewer->setAccessibleName(caption);
    viewer->moveCursor(QTextCursor::Start);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return true;
}

}  // namespace

bool AskHelpEngine(HWND caller, std::string_view helpFile, UINT command, std::uint32_t /*data*/) {
    switch (command) {
        case HELP_INDEX:
            return ShowIndex(caller, helpFile);
        case HELP_QUIT:
            // Succeeds without an open viewer too, since deleting a null pointer does nothing.
            DeleteViewer();
            return true;
        default:
            return false;
    }
}

QTextBrowser* HelpViewer() {
    // A closed window that still waits for its deletion counts as not open.
    return gViewer != nullptr && gViewer->isVisible() ? gViewer.data() : nullptr;
}

}  // namespace lemvo
