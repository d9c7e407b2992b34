#pragma once

namespace lemvo {

// Records the breadth-Q plot at target width 640 and hands it to the clipboard
// as a metafile picture (mapping mode MM_ANISOTROPIC, no suggested size). Each
// of the four clipboard steps is tried whatever became of the one before; a
// step that fails shows its message box ("ERROR", OK only, no owner).
void CopyPlotToClipboard();

// The target width of the clipboard picture.
inline constexpr int kClipboardPlotWidth = 640;

}  // namespace lemvo
