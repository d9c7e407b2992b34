#pragma once

#include <string>

namespace lemvo {

// Whether the window system can be reached the way the toolkit will look for
// it: a platform named in QT_QPA_PLATFORM, or an X11 or Wayland display. When
// not, `message` says what to do instead of the toolkit's own abort.
bool HasDisplay(std::string& message);

// The one line that tells which display could not be opened: the platform
// named in QT_QPA_PLATFORM, else the Wayland and X11 displays named in the
// environment.
std::string DisplayFailureMessage();

// While it lives, the toolkit's start-up messages are held back. When the
// toolkit cannot open the display it names (an unreachable DISPLAY, an
// unusable WAYLAND_DISPLAY or QT_QPA_PLATFORM), the program ends with
// DisplayFailureMessage on standard error and status 1 instead of the
// toolkit's abort and its advice to reinstall. Once the start has succeeded,
// its end passes the held messages on as the toolkit would have shown them.
class DisplayStartGuard {
  public:
    DisplayStartGuard();
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;
};

}  // namespace lemvo
