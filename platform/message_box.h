#pragma once

#include <string>
#include <string_view>

#include "platform/platform_types.h"

namespace lemvo {

// Shows a modal message box: the text, the caption, the icon of the MB_ICON...
// bits (stop, question, exclamation, information) and the buttons of the
// MB_... type (OK; OK, Cancel; Yes, No, Cancel; Yes, No; Retry, Cancel; Abort,
// Retry, Ignore). `owner` (0: none) is the window the box stays in front of.
// Returns the answer (IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE);
// closing the box counts as Cancel where it has one. A `detail`, when given,
// is shown as the box's second text, below the first.
// The box is asked through the program's environment (platform/program_environment.h).
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type,
               std::string_view detail = {});

// Tells that a file could not be written: "Unable to write file "<fileName>"
// to disk", with an exclamation icon and an OK button; `reason`, the system's
// account of what went wrong, is the box's second text.
void ShowWriteFailure(HWND owner, std::string_view fileName, std::string_view caption,
                      std::string_view reason);

// Asks before a save replaces the file `fileName` that exists: "File
// "<fileName>" already exists.  Replace it?", caption "Save As", Yes and No,
// an exclamation icon. True for Yes.
bool AskToReplaceFile(HWND owner, std::string_view fileName);

// The answer a box of `type` gives when it is closed without a choice.
int DefaultMessageBoxAnswer(UINT type);

}  // namespace lemvo
