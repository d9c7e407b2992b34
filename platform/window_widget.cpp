#include "platform/window_widget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "platform/accessibility.h"
#include "platform/painter_surface.h"
#include "platform/window.h"

namespace lemvo {

WindowWidget::WindowWidget(TWindow* owner, QWidget* parent, Qt::WindowFlags flags, bool dialog)
    : QFrame(parent, flags), owner_(owner), dialog_(dialog) {
    InstallAccessibleInterfaces();
}

WindowWidget::~WindowWidget() = default;

bool WindowWidget::event(QEvent* event) {
    // Key presses addressed to the window itself (Tab included, before Qt's own
    // focus chain sees it).
    if (event->type() == QEvent::KeyPress && owner_ != nullptr) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (owner_->KeyPressed(*key)) {
            key->accept();
            return true;
        }
    }
    return QFrame::event(event);
}

void WindowWidget::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (owner_ == nullptr) {
        return;
    }
    QPainter painter(this);
    const QRect client = ClientRect();
    painter.setClipRect(client);
    painter.translate(client.topLeft());
    PainterSurface surface(painter);
    owner_->Paint(surface);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
    // The window object decides: the close command goes through its message
    // handling, which destroys the widget itself when the window may close.
    event->ignore();
    if (owner_ != nullptr) {
        owner_->HandleMessage(WM_CLOSE, 0, 0);
    }
}

void WindowWidget::keyReleaseEvent(QKeyEvent* event) {
    if (owner_ == nullptr) {
        QFrame::keyReleaseEvent(event);
        return;
    }
    owner_->HandleMessage(WM_KEYUP, VirtualKeyOf(event->key()), 0);
}

void WindowWidget::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (owner_ != nullptr) {
        owner_->WindowShown();
    }
}

// The window object's record of its size follows the window, so what is drawn
// at the recorded width fits the window as it now is.
void WindowWidget::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (owner_ != nullptr) {
        owner_->Attr.W = width();
        owner_->Attr.H = height();
    }
}

void WindowWidget::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && owner_ != nullptr && isWindow()) {
        owner_->ActivationChanged(isActiveWindow());
    }
}

}  // namespace lemvo
