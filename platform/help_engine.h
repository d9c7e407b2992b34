#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform_types.h"

class QTextBrowser;

namespace lemvo {

// Help engine command that closes the help viewer.
inline constexpr UINT HELP_QUIT = 0x0002;

// The help engine. A help file "X.hlp" (any directory, any case) is our help
// document for X, embedded in the program: "lemvo.hlp" is docs/help.md, any
// other X is docs/X.md.
//
// HELP_INDEX opens the document at its start in the help viewer, a top-level
// window with a text browser (reused when it is already open, and brought to
// the front). A help file without a document gets the engine's own message
// box, "Cannot find the help file X.hlp." with the caption "Help"; the caller
// is not affected. HELP_QUIT closes the viewer. Other commands do nothing.
//
// Returns true when the command was carried out.
bool AskHelpEngine(HWND caller, std::string_view helpFile, UINT command, std::uint32_t data);

// The open help viewer, or nullptr when none is open. For tests.
QTextBrowser* HelpViewer();

}  // namespace lemvo
