#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dialog_units.h"
#include "platform/window.h"

class QFont;
class QKeyEvent;
class QString;
class QWidget;

namespace lemvo {

struct DialogTemplate;

// A dialog built from a named template of the program's resource script
// (names match without regard to case). Controls are addressed by their ids;
// every notification reaches HandleCommand synchronously, before the call that
// caused it returns.
//
// Controls, created in template order (which is also the tab order):
// - edit: EN_UPDATE then EN_CHANGE on every change of its text, typed or set
//   with SetDlgItemText (also when the new text equals the old one). Without
//   ES_AUTOHSCROLL a single-line edit accepts typed text only while it fits the
//   visible width of the field.
// - drop-down list: CBN_SELCHANGE when the user picks an item (mouse or arrow
//   keys), CBN_SETFOCUS / CBN_KILLFOCUS, CBN_DROPDOWN / CBN_CLOSEUP.
// - list box (with LBS_NOTIFY): LBN_SELCHANGE when a click or a key changes the
//   selection, LBN_DBLCLK on a double click on an item. LBS_SORT keeps the items
//   sorted: without regard to case, then by character code.
// - push button and default push button: BN_CLICKED.
// - radio button (not automatic): a click notifies BN_CLICKED and changes
//   nothing; only CheckDlgButton sets the check, so the buttons of a dialog act
//   as independent switches.
// - static text (left, centre, right): a box one line high shows its text on
//   one line and widens when the text needs more room; the shade control
//   (panel and lines).
// No control notifies when the program changes a selection or a check state.
//
// Keyboard: Tab / Shift+Tab move the focus along the WS_TABSTOP controls in
// template order (wrapping); the arrow keys, on a button, move within its group
// (a group starts at each WS_GROUP control). Enter presses the focused push
// button, else the first default push button of the template, else sends
// IDOK; Escape sends IDCANCEL. Both arrive as HandleCommand(id, BN_CLICKED).
// A dialog that is shown gives the focus to its first tab stop, or, without
// one, to its first control that takes the focus.
// Key releases addressed to the dialog itself (not to a control) arrive as
// HandleMessage(WM_KEYUP, virtual key, 0).
class TDialog : public TWindow {
  public:
    TDialog(TWindow* parent, std::string templateName);
    ~TDialog() override;

    // Modeless creation: the dialog window and its controls, then SetupWindow;
    // shown when the template's style has WS_VISIBLE (the application shows its
    // main window itself). False when the template is missing (or the resource
    // script cannot be read) or the window cannot be made.
    bool Create() override;
    // Modal run: creates, sets up, shows and runs the dialog until EndDialog or
    // the window's close command (which ends it with IDCANCEL, not through
    // HandleCommand). The window is destroyed when the run ends; the object
    // stays. Returns the end result, or -1 when the dialog could not be created.
    int Execute();
    // Ends a modal run with `result`; a modeless dialog shuts down instead.
    void EndDialog(int result);
    bool IsModal() const;
    // A modal run is under way and has not been ended yet.
    bool IsRunning() const;

    // The command response: (control id, notification code). The default is the
    // framework's: IDOK and IDCANCEL end a modal dialog with that result and
    // close a modeless one (CloseWindow).
    virtual void HandleCommand(int id, int code);
    // WM_COMMAND goes to HandleCommand (id in the low, code in the high word of
    // wParam); the close command ends a modal dialog with IDCANCEL and closes a
    // modeless one through CloseWindow; the rest as TWindow.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A modal dialog is ended (IDCANCEL) instead of being destroyed.
    void ShutDownWindow() override;

    // Item access by control id (the first control with that id in template
    // order). Unknown ids do nothing and read as empty / -1 / unchecked.
    void SetDlgItemText(int id, std::string_view text);
    // At most bufferSize - 1 characters of the control's text (a drop-down
    // list: its selected item's text).
    std::string GetDlgItemText(int id, int bufferSize) const;
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;  // BST_CHECKED or BST_UNCHECKED

    // List box and drop-down list operations. Indexes count from 0; -1 is no
    // selection. Programmatic selection raises no notification; an index out
    // of range leaves no item selected. A sorted list (LBS_SORT, CBS_SORT)
    // inserts by case-insensitive text order.
    void ResetContent(int id);
    int AddString(int id, std::string_view text);  // index of the new item, or -1
    int GetCurSel(int id) const;
    void SetCurSel(int id, int index);
    int GetCount(int id) const;
    std::string GetText(int id, int index) const;  // empty when out of range

    // Fills list `id` with the plain files of the current directory whose names
    // match `pattern` (case-insensitive, "*" any run of characters, "?" one
    // character; no directories, no drives), sorted without regard to case.
    void DlgDirList(std::string_view pattern, int id);
    // The name of the selected entry of list `id` (the file name's bytes as
    // the directory holds them); empty when none.
    std::string DlgDirSelect(int id) const;

    // The widget of control `id`; nullptr when there is none. For tests.
    QWidget* Control(int id) const;
    // The id of the control behind `widget` (or one of its parts); -1 when it
    // is none of this dialog's controls.
    int ControlId(const QWidget* widget) const;

    const std::string& TemplateName() const { return templateName_; }

  protected:
    void CleanupWindow() override;
    void WindowShown() override;
    void ActivationChanged(bool active) override;
    bool KeyPressed(QKeyEvent& event) override;

  private:
    void CreateControls(const DialogTemplate& dialogTemplate);
    void Dispatch(int id, int code);
    bool HandleDialogKey(QWidget* control, QKeyEvent& event);
    void MoveFocusAlongTabs(int from, bool forward);
    void MoveFocusInGroup(int from, bool forward);
    void PressDefaultButton(int focused);
    int AddItem(int id, const QString& text, const std::string* bytes);
    std::string ItemBytes(int id, int index) const;

    std::string templateName_;
    struct DialogImpl;
    std::unique_ptr<DialogImpl> dialog_;
};

}  // namespace lemvo
