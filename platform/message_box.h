#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_types.h"

namespace lemvo {

// Shows a modal message box; returns the answer (IDOK, IDYES, IDNO, IDCANCEL).
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);

// A stand-in for the message boxes in tests: every box shown is recorded, and
// answers are taken from the queue (IDOK, or IDCANCEL for a box with a Cancel
// button, when the queue is empty).
struct MessageBoxScript {
    struct Shown {
        std::string text;
        std::string caption;
        UINT type = 0;
    };
    std::deque<int> answers;
    std::vector<Shown> shown;
};

// Routes MessageBox through `script` (nullptr: real message boxes again).
void SetMessageBoxScript(MessageBoxScript* script);

}  // namespace lemvo
