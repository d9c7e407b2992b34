#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QWidget>
#include <Qt>

class QLineEdit;
class QMenuBar;
class QPushButton;

namespace lemvo {

class TDialog;
class TWindow;

// Test helpers that work a window as a user would, with real mouse and key
// events, so focus changes, width limits and notifications happen as they
// would on screen. The window must have been created; the helpers show and
// activate it when needed. Each returns false when there is no such control
// (or item).

// Shows the window, makes it the active window and waits (a short while) until
// the window system agrees.
bool ActivateWindow(TWindow& window);
bool ActivateWidget(QWidget* widget);

// A left click in the middle of button `id` (push or radio button).
bool ClickButton(TDialog& dialog, int id);
// Focuses edit `id` with the caret at the end of its text and types `text` key
// by key (UTF-8; one key event per character).
bool TypeText(TDialog& dialog, int id, std::string_view text);
// Selects the whole text of edit `id` and deletes it with Backspace.
bool ClearText(TDialog& dialog, int id);
// A list box: a click on item `index`. A drop-down list: the list opened (as
// by a click on the field), a click on item `index` in it.
bool PickItem(TDialog& dialog, int id, int index);
// A double click on item `index` of list box `id`.
bool DoubleClickItem(TDialog& dialog, int id, int index);
// Opens the drop-down list `id` and closes it again with Escape.
bool DropDownAndClose(TDialog& dialog, int id);
// Gives control `id` the keyboard focus (as a click would).
bool FocusControl(TDialog& dialog, int id);
// A key press and release sent to `widget` (the window's focus widget when
// given a window).
// Drops the file `path` onto `target` as a file manager drags one: its URL,
// and its name as text beside it. False if the target refused the drag.
bool DropFile(QWidget* target, const std::string& path);
// Drops several files at once, as a file manager drags a selection: their
// URLs in this order.
bool DropFiles(QWidget* target, const std::vector<std::string>& paths);

// The plain Qt windows' controls, found as a user finds them: a push button by
// its text (without the & of its mnemonic), a line edit by its accessible
// name; nullptr when there is none.
QPushButton* FindButton(QWidget* window, const QString& text);
QLineEdit* FindField(QWidget* window, const QString& name);
// Any control of the window by its accessible name, as a screen reader finds it.
template <typename Widget>
Widget* FindNamed(QWidget* window, const QString& name) {
    for (Widget* widget : window->findChildren<Widget*>()) {
        if (widget->accessibleName() == name) {
            return widget;
        }
    }
    return nullptr;
}
// Replaces the text of `edit` as typed (all selected, Backspace, the keys) and
// finishes it with Return. False when there is no edit.
bool TypeInto(QLineEdit* edit, const QString& text);

void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void PressKey(TWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The id of the dialog's control that has the keyboard focus, -1 when none.
int FocusedControlId(const TDialog& dialog);
// The window's close command, as from its close box or Alt+F4.
void CloseFromFrame(TWindow& window);
// Picks `entry` of the menu bar's menu `menu` (or of one of its submenus) as a
// click on it does, each menu told it is about to show first. Names are
// compared without their &.
bool PickMenu(QMenuBar* bar, const QString& menu, const QString& entry);

// Deletes the widgets of windows that were destroyed from inside their own
// event handling (their deletion waits for the event loop otherwise).
void ProcessPendingDeletes();

}  // namespace lemvo
