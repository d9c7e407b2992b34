#include "platform/dialog.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "platform/application.h"
#include "platform/dialog_controls.h"
#include "platform/program_environment.h"
#include "platform/resource_script.h"
#include "platform/shade_control.h"
#include "platform/system_text.h"

namespace lemvo {

namespace {

using Kind = ControlTemplate::Kind;

bool IsFocusable(Kind kind) {
    return kind == Kind::kEdit || kind == Kind::kPushButton || kind == Kind::kRadioButton ||
           kind == Kind::kListBox || kind == Kind::kComboBox;
}

bool IsButton(Kind kind) {
    return kind == Kind::kPushButton || kind == Kind::kRadioButton;
}

// The order of a sorted list: without regard to case, then by character code
// (then by the texts as given, so equal texts keep a fixed order).
bool ListTextLess(const QString& a, const QString& b) {
    const QString foldedA = a.toCaseFolded();
    const QString foldedB = b.toCaseFolded();
    if (foldedA != foldedB) {
        return foldedA < foldedB;
    }
    return a < b;
}

// "*" matches any run of characters, "?" any one character; the rest matches
// itself without regard to case.
bool MatchesPattern(const QString& pattern, const QString& name) {
    const QString p = pattern.toCaseFolded();
    const QString n = name.toCaseFolded();
    qsizetype pi = 0;
    qsizetype ni = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starN = ni;
        } else if (starP >= 0) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*') {
        ++pi;
    }
    return pi == p.size();
}

// The first `count` characters (code points) of `text`.
QString FirstCharacters(const QString& text, int count) {
    if (count <= 0) {
        return QString();
    }
    qsizetype units = 0;
    int characters = 0;
    while (units < text.size() && characters < count) {
        units += (text[units].isHighSurrogate() && units + 1 < text.size() &&
                  text[units + 1].isLowSurrogate())
                     ? 2
                     : 1;
        ++characters;
    }
    return text.left(units);
}

int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// Where an item goes in a sorted list of `count` items read by `textAt`.
template <typename TextAt>
int SortedPosition(int count, const QString& text, TextAt textAt) {
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (ListTextLess(text, textAt(middle))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// The height of one line of a control, in dialog units: a label beside a
// control sits on this first line.
constexpr int kLabelLineUnits = 12;

// The item data role that keeps a file name's bytes as the directory holds them.
constexpr int kNameBytesRole = Qt::UserRole + 1;

// Passes the key events of the controls to the dialog's keyboard interface.
// Key releases stay with the control (they do not reach the dialog window).
class DialogKeyFilter : public QObject {
  public:
    using Handler = std::function<bool(QWidget* control, QKeyEvent& event)>;
    explicit DialogKeyFilter(Handler handler) : handler_(std::move(handler)) {}
    void Clear() { handler_ = nullptr; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!handler_ || !watched->isWidgetType()) {
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const Handler handler = handler_;
            if (handler(static_cast<QWidget*>(watched), *key)) {
                key->accept();
                return true;
            }
            return false;
        }
        if (event->type() == QEvent::KeyRelease) {
            watched->event(event);
            event->accept();
            return true;
        }
        return false;
    }

  private:
    Handler handler_;
};

struct ModalRun {
    QEventLoop* loop = nullptr;
    int result = IDCANCEL;
    bool ended = false;
};

}  // namespace

struct TDialog::DialogImpl {
    struct Control {
        Kind kind = Kind::kStatic;
        int id = -1;
        std::uint32_t style = 0;
        QRect units;  // the template's rectangle, in dialog units
        QPointer<QWidget> widget;
    };
    std::vector<Control> controls;
    // Context of the button connections: deleting it disconnects them.
    std::unique_ptr<QObject> connections;
    std::unique_ptr<DialogKeyFilter> keyFilter;
    int baseX = 8;
    int baseY = 16;
    bool modal = false;
    std::shared_ptr<ModalRun> run;

    const Control* Find(int id) const {
        for (const Control& control : controls) {
            if (control.id == id && control.widget) {
                return &control;
            }
        }
        return nullptr;
    }

    int IndexOf(const QWidget* widget) const {
        if (widget == nullptr) {
            return -1;
        }
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const QWidget* own = controls[i].widget;
            if (own != nullptr && (own == widget || own->isAncestorOf(widget))) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    bool CanFocus(std::size_t index) const {
        const Control& control = controls[index];
        return IsFocusable(control.kind) && control.widget && !control.widget->isHidden() &&
               control.widget->isEnabled();
    }
};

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
    QWidget* parent = Widget();
    dialog_->controls.clear();
    dialog_->connections = std::make_unique<QObject>();
    dialog_->keyFilter = std::make_unique<DialogKeyFilter>(
        [this](QWidget* control, QKeyEvent& event) { return HandleDialogKey(control, event); });
    QObject* context = dialog_->connections.get();
    const int bx = dialog_->baseX;
    const int by = dialog_->baseY;
    bool defaultMarked = false;

    for (const ControlTemplate& item : dialogTemplate.controls) {
        const QRect pixels(DialogUnitsToPixelsX(item.x, bx), DialogUnitsToPixelsY(item.y, by),
                           DialogUnitsToPixelsX(item.w, bx), DialogUnitsToPixelsY(item.h, by));
        const int id = item.id;
        const QString text = FromSystemText(item.text);
        const std::uint32_t low = item.style & 0xFFFFu;
        QWidget* widget = nullptr;
        switch (item.kind) {
            case Kind::kEdit: {
                const bool multiLine = (low & ES_MULTILINE) != 0;
                auto* edit = new DialogEdit(parent, !multiLine && (low & ES_AUTOHSCROLL) == 0);
                edit->blockSignals(true);
                edit->setText(text);
                edit->setCursorPosition(0);
                edit->blockSignals(false);
                edit->setFrame((item.style & WS_BORDER) != 0);
                edit->setReadOnly((low & ES_READONLY) != 0);
                if ((low & ES_CENTER) != 0) {
                    edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
                } else if ((low & ES_RIGHT) != 0) {
                    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                }
                edit->SetNotify([this, id](int code) { Dispatch(id, code); });
                edit->setGeometry(pixels);
                widget = edit;
                break;
            }
            case Kind::kStatic: {
                Qt::Alignment alignment = Qt::AlignLeft;
                if ((low & 0x000Fu) == SS_CENTER) {
                    alignment = Qt::AlignHCenter;
                } else if ((low & 0x000Fu) == SS_RIGHT) {
                    alignment = Qt::AlignRight;
                }
                auto* label = new DialogStatic(parent, pixels, alignment);
                label->SetTextFitted(text);
                widget = label;
                break;
            }
            case Kind::kPushButton: {
                auto* button = new QPushButton(text, parent);
                button->setAutoDefault(false);
                if ((low & BS_TYPEMASK) == BS_DEFPUSHBUTTON && !defaultMarked) {
                    button->setDefault(true);
                    defaultMarked = true;
                }
                QObject::connect(button, &QPushButton::clicked, context,
                                 [this, id] { Dispatch(id, BN_CLICKED); });
                button->setGeometry(pixels);
                widget = button;
                break;
            }
            case Kind::kRadioButton: {
                auto* radio = new DialogRadioButton(text, parent);
                QObject::connect(radio, &QAbstractButton::clicked, context,
                                 [this, id] { Dispatch(id, BN_CLICKED); });
                radio->setGeometry(pixels);
                widget = radio;
                break;
            }
            case Kind::kListBox: {
                auto* list = new DialogListBox(parent);
                list->setFrameShape((item.style & WS_BORDER) != 0 ? QFrame::StyledPanel
                                                                  : QFrame::NoFrame);
                list->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) != 0
                                                     ? Qt::ScrollBarAsNeeded
                                                     : Qt::ScrollBarAlwaysOff);
                list->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) != 0
                                                       ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOff);
                if ((low & LBS_NOTIFY) != 0) {
                    list->SetNotify([this, id](int code) { Dispatch(id, code); });
                }
                list->setGeometry(pixels);
                widget = list;
                break;
            }
            case Kind::kComboBox: {
                auto* combo = new DialogComboBox(parent);
                // The template's height includes the dropped-down list; the
                // closed field is as high as the font asks.
                const int closedHeight = combo->sizeHint().height();
                combo->SetNotify([this, id](int code) { Dispatch(id, code); });
                combo->setGeometry(pixels.x(), pixels.y(), pixels.width(), closedHeight);
                combo->SetDroppedHeight(pixels.height());
                widget = combo;
                break;
            }
            case Kind::kShade: {
                auto* shade = new ShadeControl(parent, item.style);
                shade->setGeometry(pixels);
                widget = shade;
                break;
            }
        }
        widget->setObjectName(QStringLiteral("control_%1").arg(id));
        widget->setEnabled((item.style & WS_DISABLED) == 0);
        if (IsFocusable(item.kind)) {
            widget->setFocusPolicy((item.style & WS_TABSTOP) != 0 ? Qt::StrongFocus
                                                                  : Qt::ClickFocus);
            widget->installEventFilter(dialog_->keyFilter.get());
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        widget->setVisible((item.style & WS_VISIBLE) != 0);

        DialogImpl::Control control;
        control.kind = item.kind;
        control.id = id;
        control.style = item.style;
        control.units = QRect(item.x, item.y, item.w, item.h);
        control.widget = widget;
        dialog_->controls.push_back(control);
    }

    // Panels and lines lie behind every other control, in template order.
    for (auto it = dialog_->controls.rbegin(); it != dialog_->controls.rend(); ++it) {
        if (it->kind == Kind::kShade) {
            it->widget->lower();
        }
    }
    // Qt's own focus chain follows the tab order too (for assistive tools).
    QWidget* previous = nullptr;
    for (const auto& control : dialog_->controls) {
        if (IsFocusable(control.kind) && (control.style & WS_TABSTOP) != 0) {
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, control.widget);
            }
            previous = control.widget;
        }
    }
    AssignAccessibleNames();
}

void TDialog::AssignAccessibleNames() {
    const auto& controls = dialog_->controls;
    const auto textOf = [](const DialogImpl::Control& control) {
        if (auto* label = qobject_cast<QLabel*>(control.widget.data())) {
            return label->text().simplified();
        }
        if (auto* button = qobject_cast<QPushButton*>(control.widget.data())) {
            return button->text().simplified();
        }
        return QString();
    };
    // The nearest labelling text in a direction: a static text (or, where
    // `buttons`, a push button) with a non-empty text.
    const auto nearest = [&](const DialogImpl::Control& target, int direction, bool buttons) {
        const QRect t = target.units;
        int bestGap = std::numeric_limits<int>::max();
        QString best;
        for (const auto& other : controls) {
            const bool candidate =
                other.kind == Kind::kStatic || (buttons && other.kind == Kind::kPushButton);
            if (!candidate || &other == &target) {
                continue;
            }
            const QString text = textOf(other);
            if (text.isEmpty()) {
                continue;
            }
            const QRect o = other.units;
            // A label beside the control sits on its first line.
            const int firstLine = std::min(t.height(), kLabelLineUnits);
            const bool rowOverlap = o.y() < t.y() + firstLine && o.y() + o.height() > t.y();
            const bool columnOverlap = o.x() < t.x() + t.width() && o.x() + o.width() > t.x();
            int gap = 0;
            bool placed = false;
            if (direction == 0 && rowOverlap && o.x() + o.width() <= t.x() + 1) {
                gap = t.x() - (o.x() + o.width());  // left of the control
                placed = true;
            } else if (direction == 1 && columnOverlap && o.y() + o.height() <= t.y() + 1) {
                gap = t.y() - (o.y() + o.height());  // above it
                placed = true;
            } else if (direction == 2 && rowOverlap && o.x() >= t.x() + t.width() - 1) {
                gap = o.x() - (t.x() + t.width());  // right of it
                placed = true;
            }
            if (placed && gap < bestGap) {
                bestGap = gap;
                best = text;
            }
        }
        return best;
    };
    for (const auto& control : controls) {
        const bool needsName =
            control.kind == Kind::kEdit || control.kind == Kind::kListBox ||
            control.kind == Kind::kComboBox ||
            (control.kind == Kind::kRadioButton &&
             static_cast<QAbstractButton*>(control.widget.data())->text().isEmpty());
        if (!needsName) {
            continue;
        }
        // A radio button's label is on its right; a field's above it (a column
        // head) and on its left (a row label).
        QString name = control.kind == Kind::kRadioButton ? nearest(control, 2, false) : QString();
        if (name.isEmpty()) {
            const QString above = nearest(control, 1, false);
            QString left = nearest(control, 0, false);
            if (above.isEmpty() && left.isEmpty()) {
                left = nearest(control, 0, true);
            }
            name = above;
            if (!left.isEmpty()) {
                name = name.isEmpty() ? left : name + u' ' + left;
            }
        }
        if (!name.isEmpty()) {
            control.widget->setAccessibleName(name);
        }
    }
}

void TDialog::Dispatch(int id, int code) {
    HandleCommand(id, code);
}

bool TDialog::HandleDialogKey(QWidget* control, QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    const int index = dialog_->IndexOf(control);
    switch (event.key()) {
        case Qt::Key_Tab:
            MoveFocusAlongTabs(index, (modifiers & Qt::ShiftModifier) == 0);
            return true;
        case Qt::Key_Backtab:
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
    int position = from >= 0 ? from : (forward ? -1 : count);
    for (int step = 0; step < count; ++step) {
        position = forward ? position + 1 : position - 1;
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
    while (first > 0 && (controls[static_cast<std::size_t>(first)].style & WS_GROUP) == 0) {
        --first;
    }
    int end = from + 1;
    while (end < count && (controls[static_cast<std::size_t>(end)].style & WS_GROUP) == 0) {
        ++end;
    }
    const int size = end - first;
    int position = from - first;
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
    if (focused >= 0 && controls[static_cast<std::size_t>(focused)].kind == Kind::kPushButton) {
        Dispatch(controls[static_cast<std::size_t>(focused)].id, BN_CLICKED);
        return;
    }
    for (const auto& control : controls) {
        if (control.kind == Kind::kPushButton &&
            (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && control.widget) {
            if (control.widget->isEnabled()) {
                Dispatch(control.id, BN_CLICKED);
            }
            return;
        }
    }
    Dispatch(IDOK, BN_CLICKED);
}

bool TDialog::KeyPressed(QKeyEvent& event) {
    return HandleDialogKey(nullptr, event);
}

void TDialog::WindowShown() {
    QWidget* widget = Widget();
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
    for (auto& control : dialog_->controls) {
        QWidget* widget = control.widget;
        if (auto* edit = dynamic_cast<DialogEdit*>(widget)) {
            edit->SetNotify(nullptr);
        } else if (auto* combo = dynamic_cast<DialogComboBox*>(widget)) {
            combo->SetNotify(nullptr);
        } else if (auto* list = dynamic_cast<DialogListBox*>(widget)) {
            list->SetNotify(nullptr);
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

int TDialog::Execute() {
    const std::weak_ptr<void> guard = LifeGuard();
    auto run = std::make_shared<ModalRun>();
    dialog_->run = run;
    dialog_->modal = true;
    const auto finish = [this, &guard] {
        if (!guard.expired()) {
            dialog_->run.reset();
            dialog_->modal = false;
        }
    };
    if (QWidget* widget = Widget()) {
        widget->hide();
        widget->setWindowModality(Qt::ApplicationModal);
    } else if (!Create()) {
        if (guard.expired()) {
            return -1;
        }
        finish();
        return -1;
    }
    if (guard.expired()) {
        return run->ended ? run->result : -1;
    }
    if (Widget() == nullptr) {
        finish();
        return run->ended ? run->result : -1;
    }
    if (!run->ended) {
        Show(SW_SHOWNORMAL);
    }
    QEventLoop loop;
    run->loop = &loop;
    if (!run->ended) {
        QTimer::singleShot(0, &loop, [this, guard, run] {
            if (!guard.expired() && !run->ended) {
                CurrentEnvironment().ModalRunStarted(*this);
            }
        });
    }
    if (!run->ended) {
        loop.exec(QEventLoop::DialogExec);
    }
    run->loop = nullptr;
    if (guard.expired()) {
        return run->result;
    }
    finish();
    DestroyNow();
    return run->result;
}

void TDialog::EndDialog(int result) {
    if (dialog_->modal && dialog_->run) {
        ModalRun& run = *dialog_->run;
        if (!run.ended) {
            run.ended = true;
            run.result = result;
            if (run.loop != nullptr) {
                run.loop->quit();
            }
        }
        return;
    }
    TWindow::ShutDownWindow();
}

bool TDialog::IsModal() const {
    return dialog_->modal;
}

bool TDialog::IsRunning() const {
    return dialog_->modal && dialog_->run && !dialog_->run->ended;
}

void TDialog::ShutDownWindow() {
    if (dialog_->modal && dialog_->run) {
        EndDialog(IDCANCEL);
        return;
    }
    TWindow::ShutDownWindow();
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
    const DialogImpl::Control* control = dialog_->Find(id);
    return control != nullptr ? control->widget.data() : nullptr;
}

int TDialog::ControlId(const QWidget* widget) const {
    const int index = dialog_->IndexOf(widget);
    return index >= 0 ? dialog_->controls[static_cast<std::size_t>(index)].id : -1;
}

void TDialog::SetDlgItemText(int id, std::string_view text) {
    const DialogImpl::Control* control = dialog_->Find(id);
    if (control == nullptr) {
        return;
    }
    const QString value = FromSystemText(text);
    QWidget* widget = control->widget;
    if (auto* edit = dynamic_cast<DialogEdit*>(widget)) {
        edit->SetTextByProgram(value);
    } else if (auto* fitted = dynamic_cast<DialogStatic*>(widget)) {
        fitted->SetTextFitted(value);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    }
}

std::string TDialog::GetDlgItemText(int id, int bufferSize) const {
    const DialogImpl::Control* control = dialog_->Find(id);
    if (control == nullptr || bufferSize <= 1) {
        return std::string();
    }
    QWidget* widget = control->widget;
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        text = edit->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        text = combo->currentIndex() >= 0 ? combo->currentText() : QString();
    }
    return ToSystemText(FirstCharacters(text, bufferSize - 1));
}

void TDialog::CheckDlgButton(int id, int check) {
    const DialogImpl::Control* control = dialog_->Find(id);
    if (control == nullptr) {
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control->widget.data())) {
        if (button->isCheckable()) {
            button->setChecked(check != BST_UNCHECKED);
        }
    }
}

int TDialog::IsDlgButtonChecked(int id) const {
    const DialogImpl::Control* control = dialog_->Find(id);
    if (control == nullptr) {
        return BST_UNCHECKED;
    }
    auto* button = qobject_cast<QAbstractButton*>(control->widget.data());
    return button != nullptr && button->isCheckable() && button->isChecked() ? BST_CHECKED
                                                                             : BST_UNCHECKED;
}

void TDialog::ResetContent(int id) {
    const DialogImpl::Control* control = dialog_->Find(id);
    if (control == nullptr) {
        return;
    }
    if (auto* list = dynamic_cast<DialogListBox*>(control->widget.data())) {
        list->clear();
    } else if (auto* combo = dynamic_cast<DialogComboBox*>(control->widget.data())) {
        combo->clear();
    }
}

int TDialog::AddItem(int id, const QString& text, const std::string* bytes) {
    const DialogImpl::Control* control = dialog_->Find(id);
    if (control == nullptr) {
        return -1;
    }
    const std::uint32_t low = control->style & 0xFFFFu;
    if (auto* list = dynamic_cast<DialogListBox*>(control->widget.data())) {
        const int position =
            (low & LBS_SORT) != 0
                ? SortedPosition(list->count(), text,
                                 [list](int row) { return list->item(row)->text(); })
                : list->count();
        auto* item = new QListWidgetItem(text);
        if (bytes != nullptr) {
            item->setData(kNameBytesRole, QByteArray::fromStdString(*bytes));
        }
        list->insertItem(position, item);
        return position;
    }
    if (auto* combo = dynamic_cast<DialogComboBox*>(control->widget.data())) {
        const int position = (low & CBS_SORT) != 0
                                 ? SortedPosition(combo->count(), text,
                                                  [combo](int row) { return combo->itemText(row); })
                                 : combo->count();
        // A new item selects nothing by itself.
        const int selected = combo->currentIndex();
        combo->insertItem(
            position, text,
            bytes != nullptr ? QVariant(QByteArray::fromStdString(*bytes)) : QVariant());
        if (selected < 0) {
            combo->setCurrentIndex(-1);
        }
        return position;
    }
    return -1;
}

int TDialog::AddString(int id, std::string_view text) {
    return AddItem(id, FromSystemText(text), nullptr);
}

int TDialog::GetCurSel(int id) const {
    const DialogImpl::Control* control = dialog_->Find(id);
    if (control == nullptr) {
        return -1;
    }
    if (auto* list = dynamic_cast<DialogListBox*>(control->widget.data())) {
        return list->SelectedRow();
    }
    if (auto* combo = dynamic_cast<DialogComboBox*>(control->widget.data())) {
        return combo->currentIndex();
    }
    return -1;
}

void TDialog::SetCurSel(int id, int index) {
    const DialogImpl::Control* control = dialog_->Find(id);
    if (control == nullptr) {
        return;
    }
    if (auto* list = dynamic_cast<DialogListBox*>(control->widget.data())) {
        list->SelectRow(index);
    } else if (auto* combo = dynamic_cast<DialogComboBox*>(control->widget.data())) {
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
}

int TDialog::GetCount(int id) const {
    const DialogImpl::Control* control = dialog_->Find(id);
    if (control == nullptr) {
        return 0;
    }
    if (auto* list = dynamic_cast<DialogListBox*>(control->widget.data())) {
        return list->count();
    }
    if (auto* combo = dynamic_cast<DialogComboBox*>(control->widget.data())) {
        return combo->count();
    }
    return 0;
}

std::string TDialog::ItemBytes(int id, int index) const {
    const DialogImpl::Control* control = dialog_->Find(id);
    if (control == nullptr || index < 0) {
        return std::string();
    }
    if (auto* list = dynamic_cast<DialogListBox*>(control->widget.data())) {
        const QListWidgetItem* item = list->item(index);
        if (item == nullptr) {
            return std::string();
        }
        const QVariant bytes = item->data(kNameBytesRole);
        return bytes.isValid() ? bytes.toByteArray().toStdString() : ToSystemText(item->text());
    }
    if (auto* combo = dynamic_cast<DialogComboBox*>(control->widget.data())) {
        if (index >= combo->count()) {
            return std::string();
        }
        const QVariant bytes = combo->itemData(index);
        return bytes.isValid() ? bytes.toByteArray().toStdString()
                               : ToSystemText(combo->itemText(index));
    }
    return std::string();
}

std::string TDialog::GetText(int id, int index) const {
    return ItemBytes(id, index);
}

void TDialog::DlgDirList(std::string_view pattern, int id) {
    if (dialog_->Find(id) == nullptr) {
        return;
    }
    ResetContent(id);
    const QString wanted = FromSystemText(pattern);
    struct Entry {
        QString text;
        std::string bytes;
    };
    std::vector<Entry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::current_path(error), error);
    const std::filesystem::directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || typeError) {
            continue;  // directories, devices, broken links
        }
        std::string bytes = it->path().filename().string();
        QString text = FromSystemText(bytes);
        if (MatchesPattern(wanted, text)) {
            entries.push_back(Entry{std::move(text), std::move(bytes)});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.text != b.text) {
            return ListTextLess(a.text, b.text);
        }
        return a.bytes < b.bytes;
    });
    for (const Entry& entry : entries) {
        AddItem(id, entry.text, &entry.bytes);
    }
}

std::string TDialog::DlgDirSelect(int id) const {
    return ItemBytes(id, GetCurSel(id));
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
