// The drawing surface on a QPainter: the anisotropic mapping, pens of one device
// pixel and of logical width, the font request, text alignment and background.
#include "platform/painter_surface.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <functional>
#include <ostream>

namespace lemvo {
namespace {

QImage Draw(int width, int height, const std::function<void(DrawingSurface&)>& draw) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterSurface surface(painter);
    draw(surface);
    return image;
}

}  // namespace
}  // namespace lemvo

QT_BEGIN_NAMESPACE
void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
QT_END_NAMESPACE

namespace lemvo {
namespace {

bool IsWhite(QRgb pixel) {
    return (pixel & 0xFFFFFF) == 0xFFFFFF;
}

// The painted pixels' bounding box.
QRect InkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!IsWhite(image.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

LogFont PlotFont() {
    LogFont font;
    font.height = 16;
    font.weight = 700;
    font.pitchAndFamily = 0x22;
    return font;
}

// Window extent 390 x 234 onto viewport 500 x 300: a logical point (x, y) lands
// at (x * 500 / 390, y * 300 / 234); the default pen stays one pixel wide.
TEST(PainterSurface, AnisotropicMappingScalesBothAxes) {
    const QImage image = Draw(700, 400, [](DrawingSurface& s) {
        s.SetMapMode(MM_ANISOTROPIC);
        s.SetWindowExt(390, 234);
        s.SetViewportExt(500, 300);
        s.MoveTo(0, 117);  // device y 150
        s.LineTo(390, 117);
    });
    EXPECT_EQ(InkBox(image), QRect(0, 150, 501, 1));  // both end pixels drawn
}

TEST(PainterSurface, MapModeTextIgnoresTheExtents) {
    const QImage image = Draw(300, 100, [](DrawingSurface& s) {
        EXPECT_EQ(s.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
        s.SetWindowExt(100, 100);
        s.SetViewportExt(200, 200);
        EXPECT_EQ(s.SetMapMode(MM_TEXT), MM_ANISOTROPIC);
        s.MoveTo(10, 20);
        s.LineTo(110, 20);
    });
    EXPECT_EQ(InkBox(image), QRect(10, 20, 101, 1));
}

// A pen of width 2 logical units is 4 pixels wide at twice the scale; the
// default pen is one pixel whatever the scale.
TEST(PainterSurface, PenWidthsInLogicalUnitsAndDevicePixels) {
    const auto vertical = [](int penWidth) {
        return Draw(200, 200, [penWidth](DrawingSurface& s) {
            s.SetMapMode(MM_ANISOTROPIC);
            s.SetWindowExt(100, 100);
            s.SetViewportExt(200, 200);
            if (penWidth > 0) {
                s.SelectObject(s.CreatePen(PS_SOLID, penWidth, {0, 0, 255}));
            }
            s.MoveTo(50, 20);
            s.LineTo(50, 80);
        });
    };
    const QRect thin = InkBox(vertical(0));
    EXPECT_EQ(thin.width(), 1);
    EXPECT_EQ(thin.left(), 100);
    const QImage wide = vertical(2);
    EXPECT_EQ(wide.pixel(98, 100) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(wide.pixel(101, 100) & 0xFFFFFF, 0x0000FFu);
    EXPECT_TRUE(IsWhite(wide.pixel(97, 100)));
    EXPECT_TRUE(IsWhite(wide.pixel(102, 100)));
}

TEST(PainterSurface, EllipseFilledWithTheBrushOutlinedWithThePen) {
    const QImage image = Draw(100, 100, [](DrawingSurface& s) {
        const HGDIOBJ red = s.CreateSolidBrush({255, 0, 0});
        EXPECT_EQ(s.SelectObject(red), kDefaultBrush);
        s.Ellipse(10, 10, 50, 50);
        EXPECT_EQ(s.SelectObject(kDefaultBrush), red);
        EXPECT_TRUE(s.DeleteObject(red));
        s.Ellipse(60, 60, 90, 90);  // the default brush: white
    });
    EXPECT_EQ(image.pixel(30, 30) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(30, 10) & 0xFFFFFF, 0x000000u);  // the outline at the top
    EXPECT_TRUE(IsWhite(image.pixel(75, 75)));
    EXPECT_EQ(image.pixel(75, 60) & 0xFFFFFF, 0x000000u);
}

TEST(PainterSurface, ObjectsSelectedAndDeletedByHandle) {
    Draw(10, 10, [](DrawingSurface& s) {
        const HGDIOBJ pen = s.CreatePen(PS_SOLID, 2, {0, 0, 255});
        EXPECT_GE(pen, kFirstCreatedObject);
        EXPECT_EQ(s.SelectObject(pen), kDefaultPen);
        EXPECT_FALSE(s.DeleteObject(pen));  // selected
        EXPECT_FALSE(s.DeleteObject(kDefaultFont));
        EXPECT_EQ(s.SelectObject(12345), 0u);
        EXPECT_EQ(s.SelectObject(kDefaultPen), pen);
        EXPECT_TRUE(s.DeleteObject(pen));
        EXPECT_EQ(s.SelectObject(pen), 0u);
    });
}

// Weight 700, variable pitch, sans-serif: a bold proportional sans-serif face
// whose character cell is the requested 16 units to the nearest pixel size.
TEST(PainterSurface, FontRequestGivesABoldSansSerifFace) {
    const QFont font = FontFromLogFont(PlotFont());
    const QFontInfo info(font);
    EXPECT_TRUE(info.bold());
    EXPECT_FALSE(info.fixedPitch());
    EXPECT_TRUE(info.family().startsWith("DejaVu Sans")) << info.family().toStdString();
    const QFontMetricsF metrics(font);
    QFont larger = font;
    larger.setPixelSize(font.pixelSize() + 1);
    QFont smaller = font;
    smaller.setPixelSize(font.pixelSize() - 1);
    const auto cell = [](const QFont& f) {
        const QFontMetricsF m(f);
        return std::abs(m.ascent() + m.descent() - 16.0);
    };
    EXPECT_LE(cell(font), cell(larger));
    EXPECT_LE(cell(font), cell(smaller));
}

// TA_CENTER: the text's advance is centred on x and its cell starts at y.
TEST(PainterSurface, CentredTextHangsFromItsReferencePoint) {
    const QFont font = FontFromLogFont(PlotFont());
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance("008");
    const QImage image = Draw(200, 100, [](DrawingSurface& s) {
        s.SelectObject(s.CreateFontIndirect(PlotFont()));
        s.SetTextAlign(TA_CENTER);
        s.SetBkMode(TRANSPARENT);
        s.TextOut(100, 40, "008");
    });
    const QRect ink = InkBox(image);
    EXPECT_GE(ink.left(), static_cast<int>(100 - advance / 2));
    EXPECT_LE(ink.right(), static_cast<int>(100 + advance / 2) + 1);
    EXPECT_LT(ink.left(), 100 - advance / 4);
    EXPECT_GT(ink.right(), 100 + advance / 4);
    EXPECT_GE(ink.top(), 40);
    EXPECT_LT(ink.bottom(), 40 + 16 + 1);
}

// OPAQUE fills the text cell with the background colour (white), TRANSPARENT
// leaves what is below.
TEST(PainterSurface, BackgroundModeOfText) {
    const auto text = [](int mode) {
        QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(100, 100, 100));
        QPainter painter(&image);
        PainterSurface s(painter);
        EXPECT_EQ(s.SetBkMode(mode), OPAQUE);  // the starting mode
        s.TextOut(10, 10, "iii");
        painter.end();
        return image;
    };
    const auto whiteCount = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += IsWhite(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(whiteCount(text(OPAQUE)), 20);
    EXPECT_EQ(whiteCount(text(TRANSPARENT)), 0);
}

// The surface hands the painter back as it found it.
TEST(PainterSurface, RestoresThePainter) {
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.translate(5, 5);
    const QTransform before = painter.worldTransform();
    {
        PainterSurface s(painter);
        s.SetMapMode(MM_ANISOTROPIC);
        s.SetWindowExt(10, 10);
        s.SetViewportExt(30, 30);
        s.SelectObject(s.CreatePen(PS_SOLID, 3, {0, 0, 255}));
        s.LineTo(1, 1);
    }
    EXPECT_EQ(painter.worldTransform(), before);
}

}  // namespace
}  // namespace lemvo
