// The recording surface: what it records, what it refuses, and that playing a
// recording back gives the same pixels as drawing directly.
#include "drawing/metafile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "platform/painter_surface.h"

namespace lemvo {
namespace {

// Checks Metafile as a DrawingSurface that records. Pixel tests send one drawing routine both
// straight to a PainterSurface and through a recording and its replay, then compare the images.
// The other record tests read the recording as text, which shows the calls that leave a record,
// the handle numbers and what replay adds at its end. Both routes start from the same grey image,
// so white fills show up too.
QImage Blank(int width = 320, int height = 200) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(230, 230, 230));
    return image;
}

QImage DrawDirect(const std::function<void(DrawingSurface&)>& draw) {
    QImage image = Blank();
    // Declared after the image, so the painter is destroyed before the device it paints on; the
    // surface goes before the painter for the same reason.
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

// Every kind of operation: a scaled mapping, fonts, brushes, pens of both kinds,
// the alignments, both background modes and texts in UTF-8 and in Latin-1.
void DrawEverything(DrawingSurface& s) {
    s.SetMapMode(MM_ANISOTROPIC);
    // Maps 390 x 234 logical units onto the 320 x 200 image of Blank(): x shrinks by 320/390 and y
    // by 200/234, so the line at y 150 lands near pixel row 128.
    s.SetWindowExt(390, 234);
    s.SetViewportExt(320, 200);
    LogFont bold;
    bold.height = 16;
    bold.weight = 700;
    bold.pitchAndFamily = 0x22;
    const HGDIOBJ font = s.CreateFontIndirect(bold);
    // The previous handle is kept because an object cannot be deleted while selected. Each object
    // made here is deselected first and then deleted, so the drawing leaves nothing behind.
    const HGDIOBJ oldFont = s.SelectObject(font);
    s.SetTextAlign(TA_CENTER);
    s.TextOut(100, 10, "opaque ßcosØ Å");
    s.SetBkMode(TRANSPARENT);
    s.SetTextAlign(TA_RIGHT | TA_BASELINE);
    // 0xC5 followed by a space is not valid UTF-8, so these bytes can only be read as single-byte
    // characters.
    s.TextOut(380, 60, "right \xC5 \xB4");  // Latin-1 bytes
    const HGDIOBJ brush = s.CreateSolidBrush({255, 0, 0});
    const HGDIOBJ oldBrush = s.SelectObject(brush);
    s.Ellipse(20, 80, 60, 120);
    s.Ellipse(70, 80, 30, 100);  // corners given the other way round
    s.SelectObject(oldBrush);
    s.DeleteObject(brush);
    s.MoveTo(0, 150);
    s.LineTo(390, 150);
    // Starts where the last line ended, at (390, 150). The current position is state that a replay
    // has to reproduce.
    s.LineTo(200, 0);
    const HGDIOBJ pen = s.CreatePen(PS_SOLID, 3, {0, 0, 255});
    const HGDIOBJ oldPen = s.SelectObject(pen);
    s.MoveTo(10, 230);
    s.LineTo(380, 170);
    const HGDIOBJ dashed = s.CreatePen(PS_DASH, 0, {0, 128, 0});
    // Selecting the dashed pen releases the blue one. The returned handle is dropped because
    // `oldPen` already holds the pen to go back to.
    s.SelectObject(dashed);
    s.LineTo(10, 170);
    s.SelectObject(oldPen);
    s.DeleteObject(pen);
    s.DeleteObject(dashed);
    s.SelectObject(oldFont);
    s.DeleteObject(font);
}

TEST(Metafile, ReplayGivesTheSamePixelsAsDrawingDirectly) {
    Metafile picture;
    DrawEverything(picture);
    const QImage direct = DrawDirect(DrawEverything);
    EXPECT_TRUE(DrawReplayed(picture) == direct);
    // Two untouched images would also be equal, so this proves that something was drawn.
    EXPECT_FALSE(direct == Blank());
}

// The target hands out other handles than the recording did: replay maps them.
TEST(Metafile, ReplayMapsHandlesToTheTargetsOwn) {
    Metafile picture;
    DrawEverything(picture);
    // Takes up handles on the target before the drawing starts, so a handle number in the
    // recording may already name the green brush there. Both routes make the same extra objects; a
    // difference in pixels can then come only from the replay.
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

// The texts contain the handle numbers, so equality also means that the copy hands out the same
// ones. It holds because DrawEverything deselects and deletes what it creates, which leaves replay
// no clean-up records to add.
TEST(Metafile, ReplayIntoAnotherRecordingCopiesTheRecords) {
    Metafile picture;
    DrawEverything(picture);
    Metafile copy;
    picture.Replay(copy);
    EXPECT_EQ(copy.RecordTexts(), picture.RecordTexts()) << copy.ToText();
}

TEST(Metafile, RecordsOnlyWhatTakesEffect) {
    Metafile m;
    // Refused calls leave no record: an unknown map mode, a zero extent in either direction, an
    // unknown handle and an unknown background mode. The expected list therefore begins with the
    // brush.
    EXPECT_EQ(m.SetMapMode(99), 0);
    m.SetWindowExt(0, 10);
    m.SetViewportExt(10, 0);
    EXPECT_EQ(m.SelectObject(77), 0u);
    EXPECT_EQ(m.SetBkMode(5), 0);
    const HGDIOBJ brush = m.CreateSolidBrush({1, 2, 3});
    EXPECT_EQ(m.SelectObject(brush), kDefaultBrush);
    // Of the three attempts to delete the brush only the one after its deselection succeeds, so
    // the list holds a single DeleteObject #16.
    EXPECT_FALSE(m.DeleteObject(brush));  // still selected
    EXPECT_FALSE(m.DeleteObject(kDefaultPen));
    EXPECT_EQ(m.SelectObject(kDefaultBrush), brush);
    EXPECT_TRUE(m.DeleteObject(brush));
    EXPECT_FALSE(m.DeleteObject(brush));  // gone
    // The setters return the value they replace, which here shows the starting state of a fresh
    // recording.
    EXPECT_EQ(m.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
    EXPECT_EQ(m.SetTextAlign(TA_CENTER), TA_LEFT | TA_TOP);
    EXPECT_EQ(m.SetBkMode(TRANSPARENT), OPAQUE);
    m.TextOut(-5, 7, "a \"b\" \\ \t");
    // Created objects are numbered from 16, and #2 is the default brush selected again. In the
    // text record a quote and a backslash each get a backslash before them, and the tab becomes
    // \x09.
    const std::vector<std::string> expected = {"CreateSolidBrush #16 1 2 3",
                                               "SelectObject #16",
                                               "SelectObject #2",
                                               "DeleteObject #16",
                                               "SetMapMode 8",
                                               "SetTextAlign 6",
                                               "SetBkMode 1",
                                               "TextOut -5 7 \"a \\\"b\\\" \\\\ \\x09\""};
    EXPECT_EQ(m.RecordTexts(), expected) << m.ToText();
}

// A picture that leaves objects undeleted does not leave them on the target.
TEST(Metafile, ReplayDeletesWhatTheRecordingLeftBehind) {
    Metafile picture;
    // Leaves the pen selected and, on the next line, a brush that was never selected; neither is
    // deleted.
    picture.SelectObject(picture.CreatePen(PS_SOLID, 2, {0, 0, 255}));
    picture.CreateSolidBrush({255, 0, 0});
    Metafile target;
    picture.Replay(target);
    // Replay selects the three default objects before it deletes, because #16 is still selected
    // and its deletion would be refused. Both leftovers then go in the order they were created.
    const std::vector<std::string> expected = {"CreatePen #16 style 0 width 2 colour 0 0 255",
                                               "SelectObject #16",
                                               "CreateSolidBrush #17 255 0 0",
                                               "SelectObject #1",
                                               "SelectObject #2",
                                               "SelectObject #3",
                                               "DeleteObject #16",
                                               "DeleteObject #17"};
    EXPECT_EQ(target.RecordTexts(), expected) << target.ToText();
}

TEST(Metafile, LiveCountFollowsCopiesAndDestruction) {
    // Compared relative to this value, since other recordings may be alive when the test starts.
    const int before = Metafile::LiveCount();
    {
        Metafile a;
        a.SetFrame(10, 20);
        // A copy counts as a recording of its own and carries the frame size along.
        Metafile b = a;
        EXPECT_EQ(Metafile::LiveCount(), before + 2);
        EXPECT_EQ(b.FrameWidth(), 10);
        EXPECT_EQ(b.FrameHeight(), 20);
    }
    EXPECT_EQ(Metafile::LiveCount(), before);
}

}  // namespace
}  // namespace lemvo
