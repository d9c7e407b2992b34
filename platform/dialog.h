#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/window.h"

class QWidget;

namespace lemvo {

// A dialog built from a named template of the program's resource script
// (names match without regard to case). Controls are addressed by their ids;
// every notification reaches HandleCommand synchronously, before the call that
// caused it returns.
class TDialog : public TWindow {
  public:
    TDialog(TWindow* parent, std::string templateName);
    ~TDialog() override;

    // Modeless creation: the dialog window and its controls, then SetupWindow.
    // False when the template is missing or the window cannot be made.
    bool Create() override;
    // Modal run: creates, sets up, shows and runs the dialog until EndDialog or
    // the window's close command (which ends it with IDCANCEL). Returns the end
    // result, or -1 when the dialog could not be created.
    int Execute();
    void EndDialog(int result);

    // The command response: (control id, notification code). The default is the
    // framework's: IDOK and IDCANCEL end a modal dialog with that result.
    virtual void HandleCommand(int id, int code);

    // Item access by control id (the first control with that id in template order).
    void SetDlgItemText(int id, std::string_view text);
    // At most bufferSize - 1 characters of the control's text.
    std::string GetDlgItemText(int id, int bufferSize) const;
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;  // BST_CHECKED or BST_UNCHECKED

    // List box and drop-down list operations. Indexes count from 0; -1 is no
    // selection. Programmatic selection raises no notification. A sorted list
    // box (its template style says so) inserts by case-insensitive text order.
    void ResetContent(int id);
    int AddString(int id, std::string_view text);  // index of the new item
    int GetCurSel(int id) const;
    void SetCurSel(int id, int index);
    int GetCount(int id) const;
    std::string GetText(int id, int index) const;

    // Fills list `id` with the plain files of the current directory whose names
    // match `pattern` (case-insensitive, "*" and "?"), sorted.
    void DlgDirList(std::string_view pattern, int id);
    // The name of the selected entry of list `id`; empty when none.
    std::string DlgDirSelect(int id) const;

    // The widget of control `id`; nullptr when there is none. For tests.
    QWidget* Control(int id) const;

    const std::string& TemplateName() const { return templateName_; }

  private:
    std::string templateName_;
    struct DialogImpl;
    std::unique_ptr<DialogImpl> dialog_;
};

// The dialog base units of the dialog font: low word horizontal (average
// character width in pixels), high word vertical (character height in pixels).
std::int32_t GetDialogBaseUnits();

// Tests script modal dialogs: the next modal run of a dialog calls the first
// queued script (with the dialog shown and set up) from inside its loop; the
// script drives the controls and ends the dialog. Empty queue: a normal run.
void PushModalScript(std::function<void(TDialog&)> script);
void ClearModalScripts();

}  // namespace lemvo
