/*
 * Closes the editor window on its one menu command and, when the window is destroyed by whatever
 * route, has the main dialog read the mineral list again.
 */
#include "ui/mineral_editor.h"

#include <utility>

#include "resources/file_window_menu_ids.h"
#include "ui/main_dialog_handle.h"

namespace lemvo {

TMineralEditor::TMineralEditor(TWindow* parent, std::string title, std::string fileName)
    : TFileWindow(parent, std::move(title), std::move(fileName)) {
    AssignMenu(file_window_menu_ids::kMenuName);
}

TMineralEditor::~TMineralEditor() {
    SendMessage(MainDialogHandle, kReloadMessage, 0, 0);
}

void TMineralEditor::HandleCommand(int id) {
    if (id == file_window_menu_ids::kSaveAndQuit) {
        CloseWindow();
    }
}

}  // namespace lemvo
