#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/window.h"

class QPoint;

namespace lemvo {

// The child window of the analysis dialog that shows the breadth-Q plot. Each
// paint draws the whole picture from the model at the window's recorded width.
// Its context menu saves the picture to a file ("Save picture as…": SVG, PNG or
// PDF by the file's extension) or copies it to the clipboard ("Copy picture",
// the same as the dialog's "Copy to clipboard").
class TPlotWindow : public TWindow {
  public:
    explicit TPlotWindow(TWindow* parent);

    void Paint(DrawingSurface& surface) override;

    // The context menu's commands.
    void SavePictureAs();
    void CopyPicture();

  protected:
    void SetupWindow() override;

  private:
    void ShowContextMenu(const QPoint& position);
    std::optional<std::string> AskForPictureFile();
};

// The texts of the context menu.
inline constexpr const char* kSavePictureMenuText = "Save picture as…";
inline constexpr const char* kCopyPictureMenuText = "Copy picture";

}  // namespace lemvo
