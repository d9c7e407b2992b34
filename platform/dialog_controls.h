#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMargins>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QString>

#include "platform/dialog_control.h"

namespace lemvo {

// The control widgets of a dialog. Each passes its notifications, synchronously,
// to the function the dialog sets; the dialog clears it when its window goes,
// after which the control is silent.
using ControlNotify = std::function<void(int code)>;

// The order of a sorted list: without regard to case, then by character code
// (then by the texts as given, so equal texts keep a fixed order).
bool ListTextLess(const QString& a, const QString& b);

// A single-line edit: EN_UPDATE then EN_CHANGE on every text change, typed or
// set by the program. With `limitToWidth` (no auto-scroll) typing and pasting
// stop at the visible width of the field; texts set by the program are kept
// whole, and shortening a text is always possible. A text set by the program
// shows from its first character, with the caret before it.
class DialogEdit : public QLineEdit, public DialogControl {
  public:
    DialogEdit(QWidget* parent, bool limitToWidth);

    void SetNotify(ControlNotify notify) { notify_ = std::move(notify); }
    void StopNotifying() override { notify_ = nullptr; }
    void SetControlText(const QString& text) override { SetTextByProgram(text); }
    QString ControlText() const override { return text(); }
    // Sets the text and notifies, also when the text does not change.
    void SetTextByProgram(const QString& text);
    // The widest text, in pixels, that the field shows without scrolling.
    int TextRoom() const;
    // Whether typing may leave `text` in the field.
    bool Accepts(const QString& text) const;

  private:
    void NotifyChange();

    ControlNotify notify_;
    bool limitToWidth_ = false;
    bool settingText_ = false;
    QString acceptedText_;
};

// A drop-down list without edit field: CBN_SELCHANGE on a user's pick only,
// CBN_SETFOCUS / CBN_KILLFOCUS, CBN_DROPDOWN / CBN_CLOSEUP. Its dropped list
// opens below the field and shows as many items as fit the room the dialog
// gives it (at least one), scrolling through the rest.
class DialogComboBox : public QComboBox, public DialogControl {
  public:
    explicit DialogComboBox(QWidget* parent);

    void SetNotify(ControlNotify notify) { notify_ = std::move(notify); }
    void StopNotifying() override { notify_ = nullptr; }
    // A sorted list (CBS_SORT) inserts by ListTextLess.
    void SetSorted(bool sorted) { sorted_ = sorted; }
    QString ControlText() const override;
    void ResetItems() override { clear(); }
    int AddItem(const QString& text, const std::string* bytes) override;
    int Selection() const override { return currentIndex(); }
    void Select(int index) override;
    int ItemCount() const override { return count(); }
    std::string ItemBytes(int index) const override;
    // The height, in pixels, of field and dropped list together.
    void SetDroppedHeight(int pixels);
    void showPopup() override;
    bool IsDroppedDown() const { return popupOpen_; }

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Notify(int code);
    void FitVisibleItems();

    ControlNotify notify_;
    bool sorted_ = false;
    int droppedHeight_ = 0;
    bool popupOpen_ = false;
    bool takingStyle_ = false;  // in the constructor's setStyle
    QObject* watchedPopup_ = nullptr;
};

// A single-selection list box: LBN_SELCHANGE when a click or a key changes the
// selection, LBN_DBLCLK on a double click on an item (when the dialog asks for
// notifications). With nothing selected, the first Up or Down selects the item
// with the focus.
class DialogListBox : public QListWidget, public DialogControl {
  public:
    explicit DialogListBox(QWidget* parent);

    void SetNotify(ControlNotify notify) { notify_ = std::move(notify); }
    void StopNotifying() override { notify_ = nullptr; }
    int SelectedRow() const;
    void SelectRow(int row);
    // A sorted list (LBS_SORT) inserts by ListTextLess.
    void SetSorted(bool sorted) { sorted_ = sorted; }
    void ResetItems() override { clear(); }
    int AddItem(const QString& text, const std::string* bytes) override;
    int Selection() const override { return SelectedRow(); }
    void Select(int index) override { SelectRow(index); }
    int ItemCount() const override { return count(); }
    std::string ItemBytes(int index) const override;

  protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Notify(int code);

    ControlNotify notify_;
    bool sorted_ = false;
};

// A static text in its template box. A box one line high holds one line: the
// text does not wrap, and a text wider than the box widens the label (a left
// text keeps its left edge, a centred one its centre, a right one its right
// edge), so no text is cut. A taller box wraps its text at word breaks.
class DialogStatic : public QLabel, public DialogControl {
  public:
    DialogStatic(QWidget* parent, const QRect& box, Qt::Alignment alignment);

    // Sets the text and fits the label to it.
    void SetTextFitted(const QString& text);
    void SetControlText(const QString& text) override { SetTextFitted(text); }
    QString ControlText() const override { return text(); }

  private:
    // What a fit depends on besides the template's box, and where it put the
    // label: the same again keeps the label where it is.
    struct FitInputs {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0;
        int indent = 0;
        int frame = 0;
        int minimumWidth = 0;
        QRect geometry;
        bool operator==(const FitInputs&) const = default;
    };

    void Fit();
    void FitGeometry();
    FitInputs CurrentFitInputs() const;

    QRect box_;
    bool singleLine_ = true;
    std::optional<FitInputs> lastFit_;
};

// A radio button whose check state only the program sets: a click notifies
// (BN_CLICKED) and changes nothing.
class DialogRadioButton : public QRadioButton, public DialogControl {
  public:
    DialogRadioButton(const QString& text, QWidget* parent);

    void SetControlText(const QString& text) override { setText(text); }
    QString ControlText() const override { return text(); }
    void SetChecked(bool checked) override { setChecked(checked); }
    bool Checked() const override { return isChecked(); }

  protected:
    void nextCheckState() override {}
};

// A push button (also the default push button): BN_CLICKED, through the
// dialog's connection to its clicks.
class DialogPushButton : public QPushButton, public DialogControl {
  public:
    DialogPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

    void SetControlText(const QString& text) override { setText(text); }
    QString ControlText() const override { return text(); }
};

}  // namespace lemvo
