#include "ui/display_check.h"

#include <cstdlib>

namespace lemvo {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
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

}  // namespace lemvo
