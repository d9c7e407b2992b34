#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_types.h"

namespace lemvo {

// Shows a modal message box: the text, the caption, the icon of the MB_ICON...
// bits (stop, question, exclamation, information) and the buttons of the
// MB_... type (OK; OK, Cancel; Yes, No, Cancel; Yes, No; Retry, Cancel; Abort,
// Retry, Ignore). `owner` (0: none) is the window the box stays in front of.
// Returns the answer (IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE);
// closing the box counts as Cancel where it has one.
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);

// Tells that a file could not be written: "Unable to write file "<fileName>"
// to disk", with an exclamation icon and an OK button.
void ShowWriteFailure(HWND owner, std::string_view fileName, std::string_view caption);

// A stand-in for the message boxes in tests: every box shown is recorded, and
// answers are taken from the queue. With an empty queue the answer is the
// one closing the box gives: IDCANCEL for a box with a Cancel button, IDNO for
// Yes/No, IDABORT for Abort/Retry/Ignore, IDOK for OK.
struct MessageBoxScript {
    struct Shown {
        std::string text;
        std::string caption;
        UINT type = 0;
        HWND owner = 0;
    };
    std::deque<int> answers;
    std::vector<Shown> shown;
};

// Routes MessageBox through `script` (nullptr: real message boxes again).
void SetMessageBoxScript(MessageBoxScript* script);

// The answer a box of `type` gives when it is closed without a choice.
int DefaultMessageBoxAnswer(UINT type);

}  // namespace lemvo
