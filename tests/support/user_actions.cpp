/*
 * Works dialogs, menus and plain Qt windows by sending mouse, key and drop events to their
 * widgets. The dialog helpers look a control up by id, activate its window and then click or type;
 * they return false when the control or item is missing, so true means that the input was sent,
 * not that the program reacted to it. Handlers run inside these calls and may close the dialog,
 * which is why a combo box is held by a QPointer wherever it is used again after an event.
 */
#include "tests/support/user_actions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "platform/system_text.h"
#include "platform/window.h"

namespace lemvo {

namespace {

// Milliseconds that ActivateWidget gives the window system before it reports failure.
constexpr int kActivationWaitMs = 2000;

// Activates the control's window and focuses the control, as a click into it does.
void FocusAsByClick(QWidget* control) {
    // The result is ignored on purpose of the caller's flow: the focus is set even if the window
    // did not become active in time.
    ActivateWidget(control);
    control->setFocus(Qt::MouseFocusReason);
}

// Scrolls item `item` of a list box into view; returns the point in the middle
// of it, in the list's viewport.
QPoint ItemCentre(DialogListBox& list, QListWidgetItem* item) {
    // Scrolling comes first, since an item out of view has a rectangle outside the viewport and a
    // click there would miss it.
    list.scrollToItem(item);
    return list.visualItemRect(item).center();
}

// Opens the drop-down list as a click on its field does; false when the
// notifications this raised closed the dialog.
bool OpenDropDown(DialogComboBox* combo) {
    FocusAsByClick(combo);
    const QPointer<DialogComboBox> guard(combo);
    combo->showPopup();
    return !guard.isNull();
}

}  // namespace

bool ActivateWidget(QWidget* widget) {
    if (widget == nullptr) {
        return false;
    }
    QWidget* window = widget->window();
    if (!window->isVisible()) {
        window->show();
    }
    if (!window->isActiveWindow()) {
        window->activateWindow();
        // activateWindow is a request to the window system; this call also sets the active window
        // inside Qt, and the wait below then confirms it.
        QApplication::setActiveWindow(window);
        if (!QTest::qWaitForWindowActive(window, kActivationWaitMs)) {
            return false;
        }
    }
    return true;
}

bool ActivateWindow(TWindow& window) {
    return ActivateWidget(window.Widget());
}

bool ClickButton(TDialog& dialog, int id) {
    // The cast gives null both for an unknown id and for a control that is no button, so one test
    // covers both.
    auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
    if (button == nullptr) {
        return false;
    }
    ActivateWidget(button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return true;
}

bool TypeText(TDialog& dialog, int id, std::string_view text) {
    auto* edit = qobject_cast<QLineEdit*>(dialog.Control(id));
    if (edit == nullptr) {
        return false;
    }
    FocusAsByClick(edit);
    // Moves the caret to the end without selecting, so the typed keys extend the text instead of
    // replacing a selection.
    edit->end(false);
    QTest::keyClicks(edit, FromSystemText(text));
    return true;
}

bool ClearText(TDialog& dialog, int id) {
    auto* edit = qobject_cast<QLineEdit*>(dialog.Control(id));
    if (edit == nullptr) {
        return false;
    }
    FocusAsByClick(edit);
    if (!edit->text().isEmpty()) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    return true;
}

bool PickItem(TDialog& dialog, int id, int index) {
    QWidget* control = dialog.Control(id);
    if (auto* list = dynamic_cast<DialogListBox*>(control)) {
        // item() returns null for an index outside the list, negative ones included, so no
        // separate range check is needed.
        QListWidgetItem* item = list->item(index);
        if (item == nullptr) {
            return false;
        }
        ActivateWidget(list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          ItemCentre(*list, item));
        return true;
    }
    if (auto* combo = dynamic_cast<DialogComboBox*>(control)) {
        if (index < 0 || index >= combo->count()) {
            return false;
        }
        // The dialog closed while its list opened. The item did exist, so this still counts as
        // done, but `combo` must not be used any more.
        if (!OpenDropDown(combo)) {
            return true;
        }
        const QPointer<DialogComboBox> guard(combo);
        QAbstractItemView* view = combo->view();
        // The column must be the one the combo box displays; an index in another column would have
        // no place in the list.
        const QModelIndex item = combo->model()->index(index, combo->modelColumn());
        view->scrollTo(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(item).center());
        // The click may have closed the dialog too, hence the guard before the combo box is asked.
        if (guard && combo->IsDroppedDown()) {
            // The pick by keyboard, should the click not have reached the list.
            view->setCurrentIndex(item);
            QTest::keyClick(view, Qt::Key_Return);
        }
        return true;
    }
    return false;
}

bool DoubleClickItem(TDialog& dialog, int id, int index) {
    auto* list = dynamic_cast<DialogListBox*>(dialog.Control(id));
    if (list == nullptr || list->item(index) == nullptr) {
        return false;
    }
    ActivateWidget(list);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                       ItemCentre(*list, list->item(index)));
    return true;
}

bool DropDownAndClose(TDialog& dialog, int id) {
    auto* combo = dynamic_cast<DialogComboBox*>(dialog.Control(id));
    if (combo == nullptr) {
        return false;
    }
    const QPointer<DialogComboBox> guard(combo);
    if (OpenDropDown(combo) && guard) {
        combo->hidePopup();
    }
    return true;
}

bool FocusControl(TDialog& dialog, int id) {
    QWidget* control = dialog.Control(id);
    if (control == nullptr) {
        return false;
    }
    FocusAsByClick(control);
    return true;
}

void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (widget == nullptr) {
        return;
    }
    QTest::keyClick(widget, key, modifiers);
}

void PressKey(TWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* widget = window.Widget();
    if (widget == nullptr) {
        return;
    }
    // A window remembers its focus child even while it is inactive, so the key reaches the right
    // control without activating the window first.
    QWidget* focus = widget->focusWidget();
    PressKey(focus != nullptr ? focus : widget, key, modifiers);
}

int FocusedControlId(const TDialog& dialog) {
    QWidget* widget = dialog.Widget();
    if (widget == nullptr) {
        return -1;
    }
    QWidget* focus = QApplication::focusWidget();
    // The application's focus may lie in another window; then the control this dialog remembers is
    // used instead.
    if (focus == nullptr || !widget->isAncestorOf(focus)) {
        focus = widget->focusWidget();
    }
    return dialog.ControlId(focus);
}

void CloseFromFrame(TWindow& window) {
    if (QWidget* widget = window.Widget()) {
        widget->close();
    }
}

namespace {

// Searches depth first and stops at the first match. The title of a submenu is not itself an entry
// that can be picked.
bool PickIn(QMenu* menu, const QString& entry) {
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            // Menus that fill or update themselves when shown do so on this signal, so it has to
            // come before their entries are read.
            emit action->menu()->aboutToShow();
            if (PickIn(action->menu(), entry)) {
                return true;
            }
        } else if (action->text().remove(QLatin1Char('&')) == entry) {
            action->trigger();
            return true;
        }
    }
    return false;
}

}  // namespace

bool PickMenu(QMenuBar* bar, const QString& menu, const QString& entry) {
    for (QAction* top : bar->actions()) {
        if (top->text().remove(QLatin1Char('&')) == menu && top->menu() != nullptr) {
            emit top->menu()->aboutToShow();
            // The first menu with this name decides: if the entry is not in it, no later menu is
            // searched.
            return PickIn(top->menu(), entry);
        }
    }
    return false;
}

void ProcessPendingDeletes() {
    // A null receiver means the waiting deletions of any object are carried out, not those of one
    // widget.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QPushButton* FindButton(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == text) {
            return button;
        }
    }
    return nullptr;
}

QLineEdit* FindField(QWidget* window, const QString& name) {
    return FindNamed<QLineEdit>(window, name);
}

bool TypeInto(QLineEdit* edit, const QString& text) {
    if (edit == nullptr) {
        return false;
    }
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    return true;
}

bool DropFile(QWidget* target, const std::string& path) {
    return DropFiles(target, {path});
}

bool DropFiles(QWidget* target, const std::vector<std::string>& paths) {
    // Lives on the stack, which is enough because sendEvent returns after the target has handled
    // the event.
    QMimeData data;
    QList<QUrl> urls;
    QStringList names;
    for (const std::string& path : paths) {
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
        names << QString::fromStdString(path);
    }
    data.setUrls(urls);
    data.setText(names.join(QLatin1Char('\n')));
    const QPoint where = target->rect().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that does not accept the enter event gets no drop, as in a real drag.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return true;
}

}  // namespace lemvo
