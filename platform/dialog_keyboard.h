#pragma once

#include <functional>

#include <QObject>

class QKeyEvent;
class QWidget;

namespace lemvo {

// Passes the key presses of a dialog's controls to the dialog's keyboard
// interface (TDialog's keyboard members, in dialog_keyboard.cpp). Key releases
// stay with the control: they do not reach the dialog window.
class DialogKeyFilter : public QObject {
  public:
    // Returns true when the dialog took the key.
    using Handler = std::function<bool(QWidget* control, QKeyEvent& event)>;
    explicit DialogKeyFilter(Handler handler) : handler_(std::move(handler)) {}
    // The dialog's window goes: keys reach the controls alone from here on.
    void Clear() { handler_ = nullptr; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Handler handler_;
};

}  // namespace lemvo
