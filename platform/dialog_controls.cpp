#include "platform/dialog_controls.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include "platform/platform_types.h"

namespace lemvo {

namespace {

// The line edit keeps this many pixels free on either side of its text, and
// one more for the caret at the end of the text.
constexpr int kEditInnerMargin = 2;
constexpr int kCaretWidth = 1;

// Refuses a typed change that would leave more text than the field shows.
class FitWidthValidator : public QValidator {
  public:
    explicit FitWidthValidator(DialogEdit* edit) : QValidator(edit), edit_(edit) {}
    State validate(QString& input, int&) const override {
        return edit_->Accepts(input) ? Acceptable : Invalid;
    }

  private:
    DialogEdit* edit_;
};

bool IsPopupReason(const QFocusEvent* event) {
    return event->reason() == Qt::PopupFocusReason;
}

}  // namespace

DialogEdit::DialogEdit(QWidget* parent, bool limitToWidth)
    : QLineEdit(parent), limitToWidth_(limitToWidth) {
    if (limitToWidth_) {
        setValidator(new FitWidthValidator(this));
    }
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        acceptedText_ = text;
        if (!settingText_) {
            NotifyChange();
        }
    });
}

void DialogEdit::SetTextByProgram(const QString& text) {
    settingText_ = true;
    setText(text);
    settingText_ = false;
    acceptedText_ = this->text();
    NotifyChange();
}

void DialogEdit::NotifyChange() {
    QPointer<DialogEdit> self(this);
    if (notify_) {
        const ControlNotify notify = notify_;
        notify(EN_UPDATE);
    }
    if (self && notify_) {
        const ControlNotify notify = notify_;
        notify(EN_CHANGE);
    }
}

int DialogEdit::TextRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    contents = contents.marginsRemoved(textMargins());
    return contents.width() - 2 * kEditInnerMargin - kCaretWidth;
}

bool DialogEdit::Accepts(const QString& text) const {
    if (!limitToWidth_) {
        return true;
    }
    const int width = fontMetrics().horizontalAdvance(text);
    return width <= TextRoom() || width <= fontMetrics().horizontalAdvance(acceptedText_);
}

DialogComboBox::DialogComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int) { Notify(CBN_SELCHANGE); });
}

void DialogComboBox::Notify(int code) {
    if (notify_) {
        const ControlNotify notify = notify_;
        notify(code);
    }
}

void DialogComboBox::showPopup() {
    if (popupOpen_) {
        return;
    }
    QPointer<DialogComboBox> self(this);
    Notify(CBN_DROPDOWN);
    if (!self) {
        return;
    }
    popupOpen_ = true;
    QComboBox::showPopup();
    // However the list closes (a pick, Escape, a click elsewhere), its hiding
    // is the close-up.
    QObject* popup = view() != nullptr ? view()->window() : nullptr;
    if (popup != nullptr && popup != watchedPopup_ && popup != window()) {
        popup->installEventFilter(this);
        watchedPopup_ = popup;
    }
    if (popup == nullptr || !static_cast<QWidget*>(popup)->isVisible()) {
        popupOpen_ = false;
        Notify(CBN_CLOSEUP);
    }
}

bool DialogComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedPopup_ && event->type() == QEvent::Hide && popupOpen_) {
        popupOpen_ = false;
        Notify(CBN_CLOSEUP);
    }
    return QComboBox::eventFilter(watched, event);
}

void DialogComboBox::focusInEvent(QFocusEvent* event) {
    QPointer<DialogComboBox> self(this);
    QComboBox::focusInEvent(event);
    if (self && !IsPopupReason(event)) {
        Notify(CBN_SETFOCUS);
    }
}

void DialogComboBox::focusOutEvent(QFocusEvent* event) {
    QPointer<DialogComboBox> self(this);
    QComboBox::focusOutEvent(event);
    if (self && !IsPopupReason(event) && !popupOpen_) {
        Notify(CBN_KILLFOCUS);
    }
}

DialogListBox::DialogListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

int DialogListBox::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void DialogListBox::SelectRow(int row) {
    if (row < 0 || row >= count()) {
        clearSelection();
        setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void DialogListBox::Notify(int code) {
    if (notify_) {
        const ControlNotify notify = notify_;
        notify(code);
    }
}

bool DialogListBox::viewportEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove && type != QEvent::MouseButtonDblClick) {
        return QListWidget::viewportEvent(event);
    }
    const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
    const bool onItem = itemAt(position) != nullptr;
    const int before = SelectedRow();
    QPointer<DialogListBox> self(this);
    const bool result = QListWidget::viewportEvent(event);
    if (!self) {
        return result;
    }
    if (SelectedRow() != before) {
        Notify(LBN_SELCHANGE);
    }
    if (self && type == QEvent::MouseButtonDblClick && onItem) {
        Notify(LBN_DBLCLK);
    }
    return result;
}

void DialogListBox::keyPressEvent(QKeyEvent* event) {
    const int before = SelectedRow();
    QPointer<DialogListBox> self(this);
    QListWidget::keyPressEvent(event);
    if (self && SelectedRow() != before) {
        Notify(LBN_SELCHANGE);
    }
}

DialogRadioButton::DialogRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {
    setAutoExclusive(false);
}

}  // namespace lemvo
