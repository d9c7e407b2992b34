/*
 * Create looks up the template, turns its dialog units into pixels, makes the window and has the
 * controls built with callbacks that lead back to this object. Control notifications then pass
 * through Dispatch to the virtual HandleCommand, where WM_COMMAND arrives too. By default OK and
 * Cancel end a modal run or close a modeless window. The base units, controls, key filter and run
 * state live in dialog_, and CleanupWindow takes that wiring apart before the base class does its
 * own cleanup.
 */
#include "platform/dialog.h"

// A dialog's creation from its template, its commands and its control lookup,
// and the dialog units. The rest of TDialog: dialog_builder (the controls of a
// template), accessible_names (field names from their labels),
// dialog_keyboard, dialog_modal_run, dialog_items (item access) and dir_list.
#include <algorithm>
#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/application.h"
#include "platform/dialog_impl.h"
#include "platform/program_environment.h"
#include "platform/program_resources.h"
#include "platform/system_text.h"

namespace lemvo {

TDialog::TDialog(TWindow* parent, std::string templateName)
    : TWindow(parent, ""),
      templateName_(std::move(templateName)),
      dialog_(std::make_unique<DialogImpl>()) {}

TDialog::~TDialog() {
    // Done here and not left to the base destructor: by then dialog_ is gone and virtual calls no
    // longer reach this class.
    DestroyNow();
}

bool TDialog::Create() {
    if (Widget() != nullptr) {
        return true;
    }
    const DialogTemplate* dialogTemplate = nullptr;
    try {
        dialogTemplate = ProgramResources().FindDialog(templateName_);
    } catch (const ResourceScriptError&) {
        dialogTemplate = nullptr;
    }
    if (dialogTemplate == nullptr) {
        return false;
    }
    // The font has to be settled before any size, because the base units are measured from it. A
    // template without a font name or a positive size uses the application's font.
    const bool ownFont = !dialogTemplate->fontName.empty() && dialogTemplate->fontSize > 0;
    QFont font = QApplication::font();
    if (ownFont) {
        font = QFont(FromSystemText(dialogTemplate->fontName), dialogTemplate->fontSize);
    }
    const std::int32_t base = DialogBaseUnitsOf(font);
    // Two 16-bit halves: a base of 0x00100008 gives baseX 8 and baseY 16.
    dialog_->baseX = base & 0xFFFF;
    dialog_->baseY = (base >> 16) & 0xFFFF;

    Attr.Style = dialogTemplate->style;
    Attr.W = DialogUnitsToPixelsX(dialogTemplate->w, dialog_->baseX);
    Attr.H = DialogUnitsToPixelsY(dialogTemplate->h, dialog_->baseY);
    Attr.X = DialogUnitsToPixelsX(dialogTemplate->x, dialog_->baseX);
    Attr.Y = DialogUnitsToPixelsY(dialogTemplate->y, dialog_->baseY);
    // WS_POPUP outweighs WS_CHILD: with both set the dialog still counts as a top-level window.
    // With an owner's client area at (200, 150), a position of (10, 10) becomes (210, 160).
    const bool child = (Attr.Style & WS_CHILD) != 0 && (Attr.Style & WS_POPUP) == 0;
    if (!child && Parent != nullptr && Parent->Widget() != nullptr) {
        // A dialog's position counts from its owner's client area.
        QWidget* owner = Parent->Widget();
        const QPoint origin = owner->mapToGlobal(owner->contentsRect().topLeft());
        Attr.X += origin.x();
        Attr.Y += origin.y();
    }
    Title = dialogTemplate->caption;

    QWidget* widget = CreateWidget(true);
    if (widget == nullptr) {
        return false;
    }
    if (ownFont) {
        widget->setFont(font);
    }
    // Qt ignores a change of modality on a visible window, so this comes before the dialog is
    // shown.
    if (dialog_->modal) {
        widget->setWindowModality(Qt::ApplicationModal);
    }
    CreateControls(*dialogTemplate);
    return FinishCreate();
}

void TDialog::CreateControls(const DialogTemplate& dialogTemplate) {
    dialog_->controls.clear();
    dialog_->connections = std::make_unique<QObject>();
    dialog_->keyFilter = std::make_unique<DialogKeyFilter>(
        [this](QWidget* control, QKeyEvent& event) { return HandleDialogKey(control, event); });
    ControlWiring wiring;
    wiring.notify = [this](int id, int code) { Dispatch(id, code); };
    wiring.connections = dialog_->connections.get();
    wiring.keyFilter = dialog_->keyFilter.get();
    dialog_->controls =
        BuildControls(Widget(), dialogTemplate, dialog_->baseX, dialog_->baseY, wiring);
}

void TDialog::Dispatch(int id, int code) {
    HandleCommand(id, code);
}

void TDialog::ActivationChanged(bool active) {
    if (dialog_->modal) {
        return;
    }
    TApplication* application = GetApplicationObject();
    // On deactivation the entry is cleared only if it still names this dialog; another window may
    // have registered itself in the meantime.
    if (active) {
        application->KBHandlerWnd = this;
    } else if (application->KBHandlerWnd == this) {
        application->KBHandlerWnd = nullptr;
    }
}

void TDialog::CleanupWindow() {
    for (const PlacedControl& control : dialog_->controls) {
        // The widget may already be deleted, and access points to the same object, so it must not
        // be used then.
        if (control.widget) {
            control.access->StopNotifying();
        }
    }
    if (dialog_->keyFilter) {
        dialog_->keyFilter->Clear();
    }
    dialog_->connections.reset();
    dialog_->controls.clear();
    // If the window goes while a modal run is still open, the run is ended as cancelled and its
    // loop released. A run that has already ended keeps its result.
    if (dialog_->run && !dialog_->run->ended) {
        dialog_->run->ended = true;
        dialog_->run->result = IDCANCEL;
        if (dialog_->run->loop != nullptr) {
            dialog_->run->loop->quit();
        }
    }
    TWindow::CleanupWindow();
}

void TDialog::HandleCommand(int id, int) {
    if (id != IDOK && id != IDCANCEL) {
        return;
    }
    if (dialog_->modal) {
        EndDialog(id);
    } else {
        CloseWindow();
    }
}

LRESULT TDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // The id is sign-extended from the low word, so 0xFFFF reads as -1, while the code
            // stays unsigned. A wParam of 0x00010002 gives id 2 and code 1.
            HandleCommand(static_cast<std::int16_t>(wParam & 0xFFFFu),
                          static_cast<int>((wParam >> 16) & 0xFFFFu));
            return 0;
        case WM_CLOSE:
            if (dialog_->modal) {
                EndDialog(IDCANCEL);
            } else {
                CloseWindow();
            }
            return 0;
        default:
            return TWindow::HandleMessage(message, wParam, lParam);
    }
}

QWidget* TDialog::Control(int id) const {
    const PlacedControl* control = dialog_->Find(id);
    return control != nullptr ? control->widget.data() : nullptr;
}

int TDialog::ControlId(const QWidget* widget) const {
    const int index = dialog_->IndexOf(widget);
    return index >= 0 ? dialog_->controls[static_cast<std::size_t>(index)].id : -1;
}

}  // namespace lemvo
