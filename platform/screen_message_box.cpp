/*
 * Shows a modal message box and turns the button pressed into an answer code. Masks split the type
 * word: one part picks the icon, the other a list of buttons paired with their answers. That one
 * list fills the box, sets the default and escape buttons and translates the click afterwards.
 */
#include "platform/screen_message_box.h"

#include <vector>

#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include "platform/message_box.h"
#include "platform/system_text.h"
#include "platform/window.h"

namespace lemvo {

namespace {

QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer;
};

// The first entry becomes the default button, so the order matters. An unknown type gives a lone
// OK, so the list is never empty, as the call to front() requires.
std::vector<ButtonChoice> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

}  // namespace

int ShowMessageBoxOnScreen(HWND owner, std::string_view text, std::string_view caption, UINT type,
                           std::string_view detail) {
    QWidget* parent = nullptr;
    if (TWindow* window = WindowFromHandle(owner)) {
        // The box is attached to the top-level window around the owner's widget; without an owner
        // window or widget it has no parent.
        parent = window->Widget() != nullptr ? window->Widget()->window() : nullptr;
    }
    QMessageBox box(IconOf(type), FromSystemText(caption), FromSystemText(text),
                    QMessageBox::NoButton, parent);
    // Otherwise Qt may guess that a text containing tags is rich text and hide them.
    box.setTextFormat(Qt::PlainText);
    if (!detail.empty()) {
        // QMessageBox creates the label looked up below only when an informative text is set, so
        // this must come first.
        box.setInformativeText(FromSystemText(detail));
        // A reason may quote a file name: shown as it is, never as markup.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    const std::vector<ButtonChoice> buttons = ButtonsOf(type);
    QMessageBox::StandardButtons standard;
    for (const ButtonChoice& choice : buttons) {
        standard |= choice.button;
    }
    box.setStandardButtons(standard);
    box.setDefaultButton(buttons.front().button);
    const int closeAnswer = DefaultMessageBoxAnswer(type);
    for (const ButtonChoice& choice : buttons) {
        if (choice.answer == closeAnswer) {
            // Escape and the window's close button then act as this button. If no button carries
            // the close answer, none is set here.
            box.setEscapeButton(choice.button);
        }
    }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    for (const ButtonChoice& choice : buttons) {
        // box.button() returns the very object the box made for that standard button, so comparing
        // pointers identifies the choice. With no button clicked, the loop finds nothing and the
        // close answer is returned.
        if (clicked != nullptr && clicked == box.button(choice.button)) {
            return choice.answer;
        }
    }
    return closeAnswer;
}

}  // namespace lemvo
