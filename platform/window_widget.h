#pragma once

#include <QFrame>

namespace lemvo {

class TWindow;

// The Qt widget behind a TWindow: passes paint, close, key, show and
// activation events on to its window object. Once the window is destroyed the
// widget is detached (owner cleared) and only waits for its deletion.
class WindowWidget : public QFrame {
  public:
    // `dialog`: the widget of a dialog (assistive tools see a dialog window).
    WindowWidget(TWindow* owner, QWidget* parent, Qt::WindowFlags flags, bool dialog = false);
    ~WindowWidget() override;

    bool IsDialog() const { return dialog_; }
    void Detach() { owner_ = nullptr; }

    // The client area: inside the border, in widget coordinates.
    QRect ClientRect() const { return contentsRect(); }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    TWindow* owner_ = nullptr;
    bool dialog_ = false;
};

}  // namespace lemvo
