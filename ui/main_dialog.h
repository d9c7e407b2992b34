#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog.h"
#include "ui/main_dialog_handle.h"

namespace lemvo {

// The notification gate of the main dialog: 1 lets HandleCommand act on the
// next notification; any other value makes it ignore that one notification.
extern std::int16_t Ready;

// The program's main window: the two component lists with their d-spacing
// edits, the Q value of each order and the orders ranked from maximum to
// minimum broadening, and the buttons that open the mineral list editor, the
// help and the analysis dialog and end the program.
//
// Its mineral list editor windows are its child windows: closing the dialog,
// by "Exit" or from its frame, first runs their close check (each offers to
// save changed text); any refusal keeps everything open.
class TMainDialog : public TDialog {
  public:
    TMainDialog(TWindow* parent, std::string templateName);
    ~TMainDialog() override;

    // Stores the window handle and loads the mineral list.
    void SetupWindow() override;
    // Every notification and command, through the Ready gate.
    void HandleCommand(int id, int code) override;
    // The reload request and key releases on the dialog itself; the rest
    // (bring to top, the close command) as the framework's dialog.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Fills both lists from the mineral list file and returns the lists and the
    // d-spacing edits to the default records 1 and 5.
    void LoadMineralList();
    // Reads D1 and D2 from the d-spacing edits and shows the Q value of each
    // order and the ranking.
    void RecomputeOrderQ();
    // Opens a further mineral list editor window on "minerals.dat".
    virtual void OpenMineralEditor();

  private:
    void Act(int id, int code);
    void ShowComponent(int listId, int editId, int code);
};

}  // namespace lemvo
