// The recording surface: what it records, what it refuses, and what a replay
// onto another recording does.
#include "drawing/metafile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/drawing/draw_everything.h"

namespace lemvo {
namespace {

using test::DrawEverything;

// DrawEverything deletes each object it creates, so the replay has nothing of its own to add and
// the two lists can match record for record. The object numbers match too, because a fresh
// recording numbers its created objects from 16.
TEST(Metafile, ReplayIntoAnotherRecordingCopiesTheRecords) {
    Metafile picture;
    DrawEverything(picture);
    Metafile copy;
    picture.Replay(copy);
    EXPECT_EQ(copy.RecordTexts(), picture.RecordTexts()) << copy.ToText();
}

// The setters and SelectObject return the previous value, and 0 marks a refusal. The expected list
// therefore starts at CreateSolidBrush: the five calls before it were refused and left no record.
TEST(Metafile, RecordsOnlyWhatTakesEffect) {
    Metafile m;
    EXPECT_EQ(m.SetMapMode(99), 0);
    m.SetWindowExt(0, 10);
    m.SetViewportExt(10, 0);
    EXPECT_EQ(m.SelectObject(77), 0u);
    EXPECT_EQ(m.SetBkMode(5), 0);
    const HGDIOBJ brush = m.CreateSolidBrush({1, 2, 3});
    // Selecting returns the object of the same kind that it displaces, here the stock brush.
    EXPECT_EQ(m.SelectObject(brush), kDefaultBrush);
    EXPECT_FALSE(m.DeleteObject(brush));  // still selected
    EXPECT_FALSE(m.DeleteObject(kDefaultPen));
    EXPECT_EQ(m.SelectObject(kDefaultBrush), brush);
    EXPECT_TRUE(m.DeleteObject(brush));
    EXPECT_FALSE(m.DeleteObject(brush));  // gone
    EXPECT_EQ(m.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
    EXPECT_EQ(m.SetTextAlign(TA_CENTER), TA_LEFT | TA_TOP);
    EXPECT_EQ(m.SetBkMode(TRANSPARENT), OPAQUE);
    // In the text form a quote or backslash gets a backslash before it, and the tab is written as
    // the byte \x09.
    m.TextOut(-5, 7, "a \"b\" \\ \t");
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
    // The pen, #16, is still selected when the recording ends, while the brush, #17, was created
    // but never selected. Both have to go.
    picture.SelectObject(picture.CreatePen(PS_SOLID, 2, {0, 0, 255}));
    picture.CreateSolidBrush({255, 0, 0});
    Metafile target;
    picture.Replay(target);
    // The replay first selects the stock objects #1, #2 and #3, since an object that is still
    // selected cannot be deleted, and only then deletes #16 and #17.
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
    // The count covers the whole process, so the test compares against its starting value and not
    // against zero.
    const int before = Metafile::LiveCount();
    {
        Metafile a;
        a.SetFrame(10, 20);
        // A copy counts as a recording of its own and takes the frame size along.
        Metafile b = a;
        EXPECT_EQ(Metafile::LiveCount(), before + 2);
        EXPECT_EQ(b.FrameWidth(), 10);
        EXPECT_EQ(b.FrameHeight(), 20);
    }
    EXPECT_EQ(Metafile::LiveCount(), before);
}

}  // namespace
}  // namespace lemvo
