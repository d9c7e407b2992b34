#pragma once

#include <string_view>

#include "platform/platform_types.h"

namespace lemvo {

// The message box of MessageBox (platform/message_box.h) itself, on screen:
// what the program's environment on screen shows when it is asked one.
int ShowMessageBoxOnScreen(HWND owner, std::string_view text, std::string_view caption, UINT type,
                           std::string_view detail = {});

}  // namespace lemvo
