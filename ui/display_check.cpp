/*
 * Judges from the environment whether starting the toolkit is worth trying, then stands in as its
 * message handler while it starts. HasDisplay opens nothing, so a display that is named but dead
 * is caught later by HoldStartMessage, which ends the process. DisplayStartGuard installs that
 * handler and puts the former one back; the held list and the former handler are shared by the
 * whole file, so only one guard may live at a time.
 */
#include "ui/display_check.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

namespace lemvo {

namespace {

// A variable set to the empty string counts as unset.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The value of an environment variable in double quotes, control characters
// escaped so that the message stays one line.
std::string QuotedValue(const char* name) {
    const char* value = std::getenv(name);
    std::string text = "\"";
    for (const char* c = value != nullptr ? value : ""; *c != '\0'; ++c) {
        // Where char is signed, bytes above 0x7F are negative and would pass for control
        // characters. As unsigned they go through unchanged, while a tab becomes \x09.
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            text += escape;
        } else {
            text += *c;
        }
    }
    return text + "\"";
}

struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};

QtMessageHandler gPreviousHandler = nullptr;
std::vector<HeldMessage>& HeldMessages() {
    static std::vector<HeldMessage> held;
    return held;
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QStringLiteral("platform plugin"))) {
        const std::string message = DisplayFailureMessage();
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        // The toolkit is half made: end without running any destructor.
        std::_Exit(1);
    }
    // The toolkit ends the program once a fatal message's handler returns, so a held one would
    // never be shown: it goes on at once.
    if (type == QtFatalMsg) {
        if (gPreviousHandler != nullptr) {
            gPreviousHandler(type, context, text);
        }
        return;
    }
    // The category is copied because the context's pointers need not outlive this call.
    HeldMessages().push_back(
        {type, QString::fromUtf8(context.category != nullptr ? context.category : ""), text});
}

}  // namespace

bool HasDisplay(std::string& message) {
#if defined(__linux__) || defined(__unix__)
    if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) {
        return true;
    }
    message =
        "lemvo: there is no display to show the windows on (neither DISPLAY nor "
        "WAYLAND_DISPLAY is set). Start Lemvo from a desktop session, or use lemvo-cli "
        "for work without windows.";
    return false;
#else
    (void)message;
    return true;
#endif
}

std::string DisplayFailureMessage() {
    std::string what;
    if (IsSet("QT_QPA_PLATFORM")) {
        what =
            "the window system " + QuotedValue("QT_QPA_PLATFORM") + " that QT_QPA_PLATFORM names";
    } else {
        // With WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 this gives: the display "wayland-0"
        // (WAYLAND_DISPLAY) or the display ":0" (DISPLAY).
        for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
            if (IsSet(name)) {
                what += what.empty() ? "the display " : " or the display ";
                what += QuotedValue(name) + " (" + name + ")";
            }
        }
        if (what.empty()) {
            what = "the display";
        }
    }
    return "lemvo: cannot open " + what +
           ". Start Lemvo from a desktop session, or use lemvo-cli for work without windows.";
}

DisplayStartGuard::DisplayStartGuard() {
    HeldMessages().clear();
    gPreviousHandler = qInstallMessageHandler(&HoldStartMessage);
}

DisplayStartGuard::~DisplayStartGuard() {
    // Restored before the replay, or qt_message_output would put each message back on the held
    // list.
    qInstallMessageHandler(gPreviousHandler);
    std::vector<HeldMessage> held = std::exchange(HeldMessages(), {});
    for (const HeldMessage& message : held) {
        // The context keeps only a pointer to the category, so these bytes must live until the
        // message is out.
        const QByteArray category = message.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         category.isEmpty() ? "default" : category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

}  // namespace lemvo
