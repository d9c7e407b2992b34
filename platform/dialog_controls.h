#pragma once

#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QString>

namespace lemvo {

// The control widgets of a dialog. Each passes its notifications, synchronously,
// to the function the dialog sets; the dialog clears it when its window goes,
// after which the control is silent.
using ControlNotify = std::function<void(int code)>;

// A single-line edit: EN_UPDATE then EN_CHANGE on every text change, typed or
// set by the program. With `limitToWidth` (no auto-scroll) typing and pasting
// stop at the visible width of the field; texts set by the program are kept
// whole, and shortening a text is always possible. A text set by the program
// shows from its first character, with the caret before it.
class DialogEdit : public QLineEdit {
  public:
    DialogEdit(QWidget* parent, bool limitToWidth);

    void SetNotify(ControlNotify notify) { notify_ = std::move(notify); }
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
class DialogComboBox : public QComboBox {
  public:
    explicit DialogComboBox(QWidget* parent);

    void SetNotify(ControlNotify notify) { notify_ = std::move(notify); }
    // The height, in pixels, of field and dropped list together.
    void SetDroppedHeight(int pixels);
    void showPopup() override;
    bool IsDroppedDown() const { return popupOpen_; }

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Notify(int code);
    void FitVisibleItems();

    ControlNotify notify_;
    int droppedHeight_ = 0;
    bool popupOpen_ = false;
    QObject* watchedPopup_ = nullptr;
};

// A single-selection list box: LBN_SELCHANGE when a click or a key changes the
// selection, LBN_DBLCLK on a double click on an item (when the dialog asks for
// notifications). With nothing selected, the first Up or Down selects the item
// with the focus.
class DialogListBox : public QListWidget {
  public:
    explicit DialogListBox(QWidget* parent);

    void SetNotify(ControlNotify notify) { notify_ = std::move(notify); }
    int SelectedRow() const;
    void SelectRow(int row);

  protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Notify(int code);

    ControlNotify notify_;
};

// A static text in its template box. A box one line high holds one line: the
// text does not wrap, and a text wider than the box widens the label (a left
// text keeps its left edge, a centred one its centre, a right one its right
// edge), so no text is cut. A taller box wraps its text at word breaks.
class DialogStatic : public QLabel {
  public:
    DialogStatic(QWidget* parent, const QRect& box, Qt::Alignment alignment);

    // Sets the text and fits the label to it.
    void SetTextFitted(const QString& text);

  private:
    void Fit();

    QRect box_;
    bool singleLine_ = true;
};

// A radio button whose check state only the program sets: a click notifies
// (BN_CLICKED) and changes nothing.
class DialogRadioButton : public QRadioButton {
  public:
    DialogRadioButton(const QString& text, QWidget* parent);

  protected:
    void nextCheckState() override {}
};

}  // namespace lemvo
