#include "platform/dialog.h"

// A dialog's creation from its template, its commands and its control lookup,
// and the dialog units. The rest of TDialog: dialog_builder (the controls of a
// template), accessible_names (field names from their labels),
// dialog_keyboard, dialog_modal_run, dialog_items (item access) and dir_list.
#include <algorithm>
#include <limits>
#include <utility>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QWidget>

#include "platform/application.h"
#include "platform/dialog_impl.h"
#include "platform/program_resources.h"
#include "platform/system_text.h"

namespace lemvo {

namespace {

int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

}  // namespace

TDialog::TDialog(TWindow* parent, std::string templateName)
    : TWindow(parent, ""),
      templateName_(std::move(templateName)),
      dialog_(std::make_unique<DialogImpl>()) {}

TDialog::~TDialog() {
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
    const bool ownFont = !dialogTemplate->fontName.empty() && dialogTemplate->fontSize > 0;
    QFont font = QApplication::font();
    if (ownFont) {
        font = QFont(FromSystemText(dialogTemplate->fontName), dialogTemplate->fontSize);
    }
    const std::int32_t base = DialogBaseUnitsOf(font);
    dialog_->baseX = base & 0xFFFF;
    dialog_->baseY = (base >> 16) & 0xFFFF;

    Attr.Style = dialogTemplate->style;
    Attr.W = DialogUnitsToPixelsX(dialogTemplate->w, dialog_->baseX);
    Attr.H = DialogUnitsToPixelsY(dialogTemplate->h, dialog_->baseY);
    Attr.X = DialogUnitsToPixelsX(dialogTemplate->x, dialog_->baseX);
    Attr.Y = DialogUnitsToPixelsY(dialogTemplate->y, dialog_->baseY);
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
    if (active) {
        application->KBHandlerWnd = this;
    } else if (application->KBHandlerWnd == this) {
        application->KBHandlerWnd = nullptr;
    }
}

void TDialog::CleanupWindow() {
    for (const PlacedControl& control : dialog_->controls) {
        if (control.widget) {
            control.access->StopNotifying();
        }
    }
    if (dialog_->keyFilter) {
        dialog_->keyFilter->Clear();
    }
    dialog_->connections.reset();
    dialog_->controls.clear();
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

std::int32_t DialogBaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    static const QString digits = QStringLiteral("0123456789");
    // The average width of the letters, rounded to whole pixels; but at least
    // the width of a digit, rounded up. The templates size their fields for a
    // font whose digits are no wider than its average letter, and the fields
    // of this program hold numbers: with a font whose digits are wider (the
    // usual sans-serif faces), a field sized in letter units would cut off
    // the last digit of every value it shows.
    const int letterWidth = (metrics.horizontalAdvance(letters) + 26) / 52;
    const int digitWidth = (metrics.horizontalAdvance(digits) + 9) / 10;
    const int x = std::clamp(std::max(letterWidth, digitWidth), 1, 0x7FFF);
    // The character height, but at least twice the width: the templates were
    // laid out for a character cell twice as high as it is wide, and the
    // analysis dialog places its plot window in horizontal units on both axes,
    // above buttons placed in vertical units.
    const int y = std::clamp(std::max(metrics.height(), 2 * x), 1, 0x7FFF);
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) |
                                     static_cast<std::uint32_t>(x));
}

std::int32_t GetDialogBaseUnits() {
    return DialogBaseUnitsOf(QApplication::font());
}

int DialogUnitsToPixelsX(int units, int baseX) {
    return ClampToInt(static_cast<long long>(units) * baseX / 4);
}

int DialogUnitsToPixelsY(int units, int baseY) {
    return ClampToInt(static_cast<long long>(units) * baseY / 8);
}

}  // namespace lemvo
