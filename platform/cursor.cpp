/*
 * Puts up Qt's override wait cursor and takes it down again through a mouse movement seen by an
 * application-wide event filter, a zero-delay timer or a direct call. Each of these ends in
 * RestoreCursor, where gShown turns the later ones into no-ops.
 */
#include "platform/cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>

namespace lemvo {

namespace {

bool gShown = false;

// Gives the normal cursor back at the next mouse movement.
class MouseMoveWatcher : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove && gShown) {
            RestoreCursor();
        }
        return QObject::eventFilter(watched, event);
    }
};

MouseMoveWatcher* gWatcher = nullptr;

}  // namespace

void ShowWaitCursor() {
    // Qt stacks override cursors, and RestoreCursor pops one. A second call while the cursor shows
    // must therefore not push another.
    if (gShown || QGuiApplication::instance() == nullptr) {
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    gShown = true;
    if (gWatcher == nullptr) {
        gWatcher = new MouseMoveWatcher;
        gWatcher->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(gWatcher);
    }
    // Back in the event loop, the command is over.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { RestoreCursor(); });
}

void RestoreCursor() {
    if (!gShown) {
        return;
    }
    gShown = false;
    QGuiApplication::restoreOverrideCursor();
}

bool WaitCursorShown() {
    return gShown;
}

}  // namespace lemvo
