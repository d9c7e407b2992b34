#pragma once

namespace lemvo {

// The wait cursor of a long command. It stays until the mouse next moves, the
// command has ended (control is back in the event loop), or RestoreCursor is
// called, whichever comes first. Call RestoreCursor before opening a window
// that the user is to work in.
void ShowWaitCursor();
void RestoreCursor();
// Whether the wait cursor is showing. For tests.
bool WaitCursorShown();

}  // namespace lemvo
