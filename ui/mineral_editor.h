#pragma once

#include <string>

#include "platform/file_window.h"

namespace lemvo {

// The editor window on the mineral list: a file window with the menu "FWMENU",
// whose only command, "Save and Quit", closes the window through the close
// check. When the window is destroyed, the main dialog is asked to reload its
// lists, so they show the file as it now stands.
class TMineralEditor : public TFileWindow {
  public:
    TMineralEditor(TWindow* parent, std::string title, std::string fileName);
    // Sends the reload request to the main dialog (synchronously, while the
    // file window is still whole).
    ~TMineralEditor() override;

    void HandleCommand(int id) override;
};

}  // namespace lemvo
