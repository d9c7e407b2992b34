#pragma once

#include <string>

namespace lemvo {

// Whether the window system can be reached the way the toolkit will look for
// it: a platform named in QT_QPA_PLATFORM, or an X11 or Wayland display. When
// not, `message` says what to do instead of the toolkit's own abort.
bool HasDisplay(std::string& message);

}  // namespace lemvo
