// The program's icon drawn by its own engine: the same pixels as the toolkit's
// SVG icon plugin gives for the same drawing, at every size a desktop asks
// for, the proportions of a drawing that is not square, and a null icon for a
// file that is not there.
#include "platform/scalable_icon_engine.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "platform/program_resources.h"

namespace lemvo {
namespace {

QString ProgramIconPath() {
    InitProgramResources();
    return QString::fromStdString(ProgramResourcePath("lemvo.svg"));
}

TEST(ScalableIconEngine, DrawsAsTheToolkitsPluginDoes) {
    const QIcon ours(new ScalableIconEngine(ProgramIconPath()));
    const QIcon plugins(ProgramIconPath());
    ASSERT_FALSE(ours.isNull());
    ASSERT_FALSE(plugins.isNull());
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        for (const int side : {16, 22, 32, 48, 64, 128, 256}) {
            SCOPED_TRACE(std::to_string(side) + (mode == QIcon::Normal ? " normal" : " disabled"));
            const QImage image = ours.pixmap(QSize(side, side), mode).toImage();
            const QImage expected = plugins.pixmap(QSize(side, side), mode).toImage();
            ASSERT_EQ(image.size(), QSize(side, side));
            EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32),
                      expected.convertToFormat(QImage::Format_ARGB32));
            // Not an empty picture: the drawing covers its middle.
            EXPECT_GT(qAlpha(image.pixel(side / 2, side / 2)), 0);
        }
    }
}

TEST(ScalableIconEngine, KeepsTheDrawingsProportionsAndTellsAMissingFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wide = dir.filePath(QStringLiteral("wide.svg"));
    std::ofstream(wide.toStdString())
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
           "<rect width=\"40\" height=\"20\" fill=\"#204080\"/></svg>";
    const QIcon icon(new ScalableIconEngine(wide));
    EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(32, 16));
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    EXPECT_EQ(image.size(), QSize(32, 16));
    EXPECT_EQ(image.pixelColor(16, 8), QColor(0x20, 0x40, 0x80));

    EXPECT_TRUE(QIcon(new ScalableIconEngine(dir.filePath(QStringLiteral("none.svg")))).isNull());
}

}  // namespace
}  // namespace lemvo
