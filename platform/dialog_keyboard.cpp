// The keyboard interface of a dialog: Tab and the arrows move the focus, Enter
// presses the focused or the default push button, Escape cancels, and a shown
// dialog puts the focus on its first tab stop.
#include "platform/dialog_keyboard.h"

#include <QKeyEvent>
#include <QWidget>

#include "platform/dialog.h"
#include "platform/dialog_impl.h"

namespace lemvo {

using Kind = ControlTemplate::Kind;

bool DialogKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // An empty handler leaves all events to their widgets. The widget type test is what allows the
    // static_cast further down.
    if (!handler_ || !watched->isWidgetType()) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Calls a copy, because a key may run a command that clears or replaces handler_; the copy
        // keeps the function alive until it returns.
        const Handler handler = handler_;
        if (handler(static_cast<QWidget*>(watched), *key)) {
            // Qt offers a key event that is not accepted to the parent widget, even when a filter
            // returned true, so both are needed to end it here.
            key->accept();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        // The widget gets the release directly, then the event is stopped so that it does not
        // travel on to the parents.
        watched->event(event);
        event->accept();
        return true;
    }
    return false;
}

bool TDialog::HandleDialogKey(QWidget* control, QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // Shift is let through because it reverses Tab; keys with Ctrl, Alt or Meta stay with the
    // widget.
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    const int index = dialog_->IndexOf(control);
    switch (event.key()) {
        case Qt::Key_Tab:
            MoveFocusAlongTabs(index, (modifiers & Qt::ShiftModifier) == 0);
            return true;
        case Qt::Key_Backtab:
            // Qt usually reports Shift+Tab as Key_Backtab, so this case is always backward.
            MoveFocusAlongTabs(index, false);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            PressDefaultButton(index);
            return true;
        case Qt::Key_Escape:
            Dispatch(IDCANCEL, BN_CLICKED);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // The index test comes first: -1, meaning no control of the dialog, must not reach the
            // array.
            if (index < 0 || IsButton(dialog_->controls[static_cast<std::size_t>(index)].kind)) {
                MoveFocusInGroup(index,
                                 event.key() == Qt::Key_Right || event.key() == Qt::Key_Down);
                return true;
            }
            return false;  // edits and lists use the arrows themselves
        default:
            return false;
    }
}

void TDialog::MoveFocusAlongTabs(int from, bool forward) {
    const auto& controls = dialog_->controls;
    const int count = static_cast<int>(controls.size());
    if (count == 0) {
        return;
    }
    // Without a starting control, begins just outside the list so that the first step lands on an
    // end: with 5 controls, -1 steps to 0 and 5 steps back to 4.
    int position = from >= 0 ? from : (forward ? -1 : count);
    for (int step = 0; step < count; ++step) {
        position = forward ? position + 1 : position - 1;
        // The remainder of a negative number is negative in C++, hence the added count: -1 of 5
        // becomes 4.
        position = (position % count + count) % count;
        const auto index = static_cast<std::size_t>(position);
        if ((controls[index].style & WS_TABSTOP) != 0 && dialog_->CanFocus(index)) {
            controls[index].widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TDialog::MoveFocusInGroup(int from, bool forward) {
    const auto& controls = dialog_->controls;
    const int count = static_cast<int>(controls.size());
    if (from < 0 || from >= count) {
        MoveFocusAlongTabs(from, forward);
        return;
    }
    int first = from;
    // A group runs from a control with WS_GROUP up to the next one that has it, or to the ends of
    // the list. With the style on 2 and 5 and from at 3, first is 2 and end is 5, so forward tries
    // 4, then wraps to 2.
    while (first > 0 && (controls[static_cast<std::size_t>(first)].style & WS_GROUP) == 0) {
        --first;
    }
    int end = from + 1;
    while (end < count && (controls[static_cast<std::size_t>(end)].style & WS_GROUP) == 0) {
        ++end;
    }
    const int size = end - first;
    int position = from - first;
    // Takes size - 1 steps and so never returns to the starting control; in a group of one the
    // focus stays put. WS_TABSTOP plays no part here.
    for (int step = 1; step < size; ++step) {
        position = forward ? position + 1 : position - 1;
        position = (position % size + size) % size;
        const auto index = static_cast<std::size_t>(first + position);
        if (dialog_->CanFocus(index)) {
            controls[index].widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TDialog::PressDefaultButton(int focused) {
    const auto& controls = dialog_->controls;
    // A focused push button takes Enter ahead of the default one.
    if (focused >= 0 && controls[static_cast<std::size_t>(focused)].kind == Kind::kPushButton) {
        Dispatch(controls[static_cast<std::size_t>(focused)].id, BN_CLICKED);
        return;
    }
    for (const auto& control : controls) {
        if (control.kind == Kind::kPushButton &&
            (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && control.widget) {
            // The first default push button whose widget lives decides: when it is disabled, Enter
            // does nothing and does not fall through to IDOK.
            if (control.widget->isEnabled()) {
                Dispatch(control.id, BN_CLICKED);
            }
            return;
        }
    }
    Dispatch(IDOK, BN_CLICKED);
}

bool TDialog::KeyPressed(QKeyEvent& event) {
    // With no control the index is -1: Tab and the arrows enter at an end of the tab order, and
    // Enter goes to the default button.
    return HandleDialogKey(nullptr, event);
}

void TDialog::WindowShown() {
    QWidget* widget = Widget();
    // A control that already holds the window's focus keeps it, so a focus set before the window
    // is shown is not overridden.
    if (widget == nullptr || dialog_->IndexOf(widget->focusWidget()) >= 0) {
        return;
    }
    for (std::size_t i = 0; i < dialog_->controls.size(); ++i) {
        if ((dialog_->controls[i].style & WS_TABSTOP) != 0 && dialog_->CanFocus(i)) {
            dialog_->controls[i].widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Without a tab stop the first control that can take the focus gets it, so
    // the dialog can be worked from the keyboard.
    for (std::size_t i = 0; i < dialog_->controls.size(); ++i) {
        if (dialog_->CanFocus(i)) {
            dialog_->controls[i].widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace lemvo
