#include "platform/dialog_controls.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QValidator>

#include "platform/accessibility.h"
#include "platform/platform_types.h"
#include "platform/system_text.h"

namespace lemvo {

namespace {

// The item data role that keeps an item's own bytes (a file name's as the
// directory holds them).
constexpr int kNameBytesRole = Qt::UserRole + 1;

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

// The line edit keeps this many pixels free on either side of its text, and
// one more for the caret at the end of the text.
constexpr int kEditInnerMargin = 2;
constexpr int kCaretWidth = 1;
// Qt's line edit leaves its inner margin inside the contents rectangle; a
// dialog field keeps one pixel less on either side, so its text starts a pixel
// from the frame and a field sized in dialog units holds what it was sized for.
constexpr QMargins kEditTextMargins(-1, 0, -1, 0);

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

// The application's style, except that a drop-down list opens as a list below
// its field, with as many items as the list may show, rather than as a menu of
// all its items.
class DropDownProxyStyle : public QProxyStyle {
  public:
    DropDownProxyStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One style for all drop-down lists, living as long as the application.
QStyle* DropDownStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new DropDownProxyStyle();
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

DialogEdit::DialogEdit(QWidget* parent, bool limitToWidth)
    : QLineEdit(parent), limitToWidth_(limitToWidth) {
    setTextMargins(kEditTextMargins);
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
    // The field shows a new text from its first character, however wide.
    setCursorPosition(0);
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

bool ListTextLess(const QString& a, const QString& b) {
    const QString foldedA = a.toCaseFolded();
    const QString foldedB = b.toCaseFolded();
    if (foldedA != foldedB) {
        return foldedA < foldedB;
    }
    return a < b;
}

DialogComboBox::DialogComboBox(QWidget* parent) : QComboBox(parent) {
    InstallAccessibleInterfaces();
    setEditable(false);
    takingStyle_ = true;
    setStyle(DropDownStyle());
    takingStyle_ = false;
    connect(this, &QComboBox::activated, this, [this](int) { Notify(CBN_SELCHANGE); });
}

QString DialogComboBox::ControlText() const {
    return currentIndex() >= 0 ? currentText() : QString();
}

int DialogComboBox::AddItem(const QString& text, const std::string* bytes) {
    const int position =
        sorted_ ? SortedPosition(count(), text, [this](int row) { return itemText(row); })
                : count();
    // A new item selects nothing by itself.
    const int selected = currentIndex();
    insertItem(position, text,
               bytes != nullptr ? QVariant(QByteArray::fromStdString(*bytes)) : QVariant());
    if (selected < 0) {
        setCurrentIndex(-1);
    }
    return position;
}

void DialogComboBox::Select(int index) {
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

std::string DialogComboBox::ItemBytes(int index) const {
    if (index < 0 || index >= count()) {
        return std::string();
    }
    const QVariant bytes = itemData(index);
    return bytes.isValid() ? bytes.toByteArray().toStdString() : ToSystemText(itemText(index));
}

void DialogComboBox::changeEvent(QEvent* event) {
    // The drop-down style is taken before the list has anything to redo for
    // it: the toolkit's answer to the change would make the dropped-down list
    // at once, which it otherwise makes, with that style, the first time the
    // list opens. The window's own part of the change still runs.
    if (takingStyle_ && event->type() == QEvent::StyleChange) {
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}

void DialogComboBox::SetDroppedHeight(int pixels) {
    droppedHeight_ = pixels;
    FitVisibleItems();
}

void DialogComboBox::FitVisibleItems() {
    const int itemHeight = std::max(
        1, count() > 0 && view() != nullptr ? view()->sizeHintForRow(0) : fontMetrics().height());
    setMaxVisibleItems(std::max(1, (droppedHeight_ - height()) / itemHeight));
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
    FitVisibleItems();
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

int DialogListBox::AddItem(const QString& text, const std::string* bytes) {
    const int position =
        sorted_ ? SortedPosition(count(), text, [this](int row) { return item(row)->text(); })
                : count();
    auto* entry = new QListWidgetItem(text);
    if (bytes != nullptr) {
        entry->setData(kNameBytesRole, QByteArray::fromStdString(*bytes));
    }
    insertItem(position, entry);
    return position;
}

std::string DialogListBox::ItemBytes(int index) const {
    const QListWidgetItem* entry = index >= 0 ? item(index) : nullptr;
    if (entry == nullptr) {
        return std::string();
    }
    const QVariant bytes = entry->data(kNameBytesRole);
    return bytes.isValid() ? bytes.toByteArray().toStdString() : ToSystemText(entry->text());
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
    // With nothing selected, the first arrow key selects the item with the
    // focus (the first one when none has it) rather than the one after it.
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (arrow && modifiers == Qt::NoModifier && before < 0 && count() > 0) {
        SelectRow(currentRow() >= 0 ? currentRow() : 0);
        event->accept();
        Notify(LBN_SELCHANGE);
        return;
    }
    QListWidget::keyPressEvent(event);
    if (self && SelectedRow() != before) {
        Notify(LBN_SELCHANGE);
    }
}

DialogStatic::DialogStatic(QWidget* parent, const QRect& box, Qt::Alignment alignment)
    : QLabel(parent), box_(box) {
    setTextFormat(Qt::PlainText);
    setAlignment(alignment | Qt::AlignTop);
    singleLine_ = box.height() < 2 * fontMetrics().height();
    setWordWrap(!singleLine_);
    setGeometry(box_);
}

void DialogStatic::SetTextFitted(const QString& text) {
    setText(text);
    Fit();
}

DialogStatic::FitInputs DialogStatic::CurrentFitInputs() const {
    return FitInputs{text(),   font(),       contentsMargins(), margin(),
                     indent(), frameWidth(), minimumWidth(),    geometry()};
}

void DialogStatic::Fit() {
    if (!singleLine_) {
        return;
    }
    // A dialog sets many of its texts again unchanged while it starts: the
    // same text in the same font and frame, still where the last fit put it,
    // would come to the same geometry.
    if (lastFit_ && *lastFit_ == CurrentFitInputs()) {
        return;
    }
    FitGeometry();
    lastFit_ = CurrentFitInputs();
}

void DialogStatic::FitGeometry() {
    // The text's advance inside the label's margins and frame, or what the
    // label itself asks for when that is more.
    const QFontMetrics metrics = fontMetrics();
    const QString shown = text();
    const QMargins margins = contentsMargins();
    const int textWidth =
        metrics.horizontalAdvance(shown) + margins.left() + margins.right() + 2 * frameWidth();
    // What the label asks for lays its text out three times over, and exceeds
    // the advance only by the rounding of the text's width up to a pixel (two
    // here, for the hinting), the
    // overhang of its last character past its advance, the label's margin and
    // its indent (by default an "x" inside a frame): a text that stays that
    // much inside its box keeps the box without asking. The texts of a dialog
    // are set many times while it starts.
    const int overhang = shown.isEmpty() ? 0 : std::max(0, -metrics.rightBearing(shown.back()));
    const int hintExtra = 2 + overhang + 2 * margin() + std::max(indent(), 0) +
                          (frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) : 0);
    if (textWidth + hintExtra <= box_.width() && minimumWidth() <= box_.width()) {
        setGeometry(box_);
        return;
    }
    const int needed = std::max(textWidth, sizeHint().width());
    if (needed <= box_.width()) {
        setGeometry(box_);
        return;
    }
    QRect rect = box_;
    rect.setWidth(needed);
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    if ((horizontal & Qt::AlignHCenter) != 0) {
        rect.moveLeft(box_.x() - (needed - box_.width()) / 2);
    } else if ((horizontal & Qt::AlignRight) != 0) {
        rect.moveRight(box_.right());
    }
    setGeometry(rect);
}

DialogRadioButton::DialogRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {
    setAutoExclusive(false);
}

}  // namespace lemvo
