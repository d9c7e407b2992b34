// Playing a recording back onto a painter gives the same pixels as drawing
// directly, for every kind of operation and for the breadth-Q plot.
#include "drawing/metafile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "drawing/draw_plot.h"
#include "model/model_records.h"
#include "platform/painter_surface.h"
#include "tests/drawing/draw_everything.h"
#include "tests/model/worked_example.h"

namespace lemvo {
namespace {

using test::DrawEverything;

// Compares two routes to the same image: drawing on a PainterSurface, and recording into a
// Metafile that is then replayed on a painter. The Metafile tests use the shared DrawEverything
// routine on a grey image. DrawPlotTest first loads the global model records, which DrawPlot needs
// because it is passed only a surface and a width, and then compares both routes at several
// widths.
QImage Blank(int width = 320, int height = 200) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(230, 230, 230));
    return image;
}

QImage DrawDirect(const std::function<void(DrawingSurface&)>& draw) {
    QImage image = Blank();
    QPainter painter(&image);
    PainterSurface surface(painter);
    draw(surface);
    return image;
}

QImage DrawReplayed(const Metafile& picture) {
    QImage image = Blank();
    QPainter painter(&image);
    ReplayOnPainter(picture, painter);
    return image;
}

TEST(Metafile, ReplayGivesTheSamePixelsAsDrawingDirectly) {
    Metafile picture;
    DrawEverything(picture);
    const QImage direct = DrawDirect(DrawEverything);
    EXPECT_TRUE(DrawReplayed(picture) == direct);
    // Guards the comparison above against passing on two empty images.
    EXPECT_FALSE(direct == Blank());
}

// The target hands out other handles than the recording did: replay maps them.
TEST(Metafile, ReplayMapsHandlesToTheTargetsOwn) {
    Metafile picture;
    DrawEverything(picture);
    // The brush and font created first shift the target's numbering away from the recorded one,
    // equally for both routes. A replay that used the recorded numbers unchanged would select the
    // wrong objects.
    const auto shifted = [](DrawingSurface& s, const Metafile* replay) {
        const HGDIOBJ spare = s.CreateSolidBrush({0, 255, 0});
        LogFont font;
        font.height = 30;
        s.CreateFontIndirect(font);
        if (replay != nullptr) {
            replay->Replay(s);
        } else {
            DrawEverything(s);
        }
        s.DeleteObject(spare);
    };
    const QImage direct = DrawDirect([&](DrawingSurface& s) { shifted(s, nullptr); });
    const QImage replayed = DrawDirect([&](DrawingSurface& s) { shifted(s, &picture); });
    EXPECT_TRUE(replayed == direct);
}

QImage BlankWhite(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

class DrawPlotTest : public ::testing::Test {
  protected:
    // The order matters: the reset clears out what an earlier test left, then the pair and the
    // peaks are set, and RecomputeFit comes last so that it works from both.
    void SetUp() override {
        ResetModelRecords();
        gDSpacingPair = test::kWorkedPair;
        gPeakSet = test::WorkedPeaksAllOrders();
        RecomputeFit();
    }
};

TEST_F(DrawPlotTest, ReplayEqualsDirectDrawing) {
    for (const int width : {500, 450, 640}) {
        // One frame size serves both images and the blank one, since images of different sizes
        // never compare equal.
        const PlotFrameSize frame = PlotFrameForWidth(width);
        QImage direct = BlankWhite(frame.width, frame.height);
        {
            // The block ends the surface and the painter before the image is compared.
            QPainter painter(&direct);
            PainterSurface surface(painter);
            DrawPlot(surface, width);
        }
        Metafile picture;
        // Recorded anew for each width, because DrawPlot is given the target width and the
        // recording holds the result for that width only.
        DrawPlot(picture, width);
        QImage replayed = BlankWhite(frame.width, frame.height);
        {
            QPainter painter(&replayed);
            ReplayOnPainter(picture, painter);
        }
        EXPECT_TRUE(direct == replayed) << "target width " << width;
        EXPECT_FALSE(direct == BlankWhite(frame.width, frame.height));
    }
}

}  // namespace
}  // namespace lemvo
