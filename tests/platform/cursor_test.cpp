// The wait cursor of a long command and the three ways it gives way.
#include "platform/cursor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

namespace lemvo {
namespace {

bool WaitCursorOverride() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

TEST(CursorTest, WaitCursorGivesWay) {
    struct Row {
        const char* what;
        std::function<void()> giveWay;
    };
    QWidget widget;
    widget.resize(100, 100);
    widget.show();
    const Row rows[] = {
        {"restored by the caller", [] { RestoreCursor(); }},
        {"the next mouse movement", [&] { QTest::mouseMove(&widget, QPoint(40, 40)); }},
        {"the command ended", [] { QCoreApplication::processEvents(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ShowWaitCursor();
        ShowWaitCursor();  // once is enough; no second layer
        EXPECT_TRUE(WaitCursorShown());
        EXPECT_TRUE(WaitCursorOverride());
        row.giveWay();
        EXPECT_FALSE(WaitCursorShown());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        RestoreCursor();  // nothing more to restore
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        QCoreApplication::processEvents();
    }
}

}  // namespace
}  // namespace lemvo
