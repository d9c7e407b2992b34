// The help engine: "lemvo.hlp" opens the program's help in the viewer window;
// a help file without a document gets the engine's message box.
#include "platform/help_engine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTextBrowser>

#include <string>

#include "platform/message_box.h"
#include "tests/support/scripted_environment.h"

namespace lemvo {
namespace {

// Each test runs against one shared viewer window and one message box script, both reached through
// global functions, so the fixture has to put them back. SetUp points the script at boxes_, where
// the boxes shown are recorded. The tests then call AskHelpEngine and check three things: its
// return value, what HelpViewer() gives, and boxes_.shown.
class HelpEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { SetMessageBoxScript(&boxes_); }
    void TearDown() override {
        // Closes a viewer the test left open; otherwise the next test would start with it, and the
        // first one asserts that there is none.
        AskHelpEngine(0, "lemvo.hlp", HELP_QUIT, 0);
        // The script holds a pointer to boxes_, so it is cleared before the fixture object goes
        // away.
        SetMessageBoxScript(nullptr);
    }
    MessageBoxScript boxes_;
};

QString HelpSourceText() {
    QFile file(QStringLiteral(LEMVO_SOURCE_DIR "/docs/help.md"));
    // ASSERT_TRUE needs a function returning void, so a failed open only records a failure here;
    // the text is then empty and the caller's check for "# " stops the test.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

TEST_F(HelpEngineTest, IndexOfLemvoHlpShowsTheHelpDocument) {
    ASSERT_EQ(HelpViewer(), nullptr);
    EXPECT_TRUE(AskHelpEngine(0, "lemvo.hlp", HELP_INDEX, 0));
    QTextBrowser* viewer = HelpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->isReadOnly());
    EXPECT_EQ(viewer->windowTitle(), "Lemvo Help");

    // The markdown is rendered: the first heading shows as its text alone.
    const QString source = HelpSourceText();
    const QString firstLine = source.section('\n', 0, 0);
    ASSERT_TRUE(firstLine.startsWith("# "));
    const QString shown = viewer->toPlainText();
    // mid(2) drops the "# " marker, so "# Title" in the source must show as "Title".
    EXPECT_TRUE(shown.startsWith(firstLine.mid(2))) << shown.left(80).toStdString();
    // Covers deeper headings too, since "## " also ends in "# ".
    EXPECT_FALSE(shown.contains("# "));
    for (const char* phrase : {"Max. broadening", "1.541838", "Fine-tune d-spacings",
                               "minerals.dat", "standard.pks", "lemvo-cli"}) {
        EXPECT_TRUE(shown.contains(QString::fromUtf8(phrase))) << phrase;
    }
    EXPECT_TRUE(shown.contains(QString::fromUtf8("\u00C5")));  // Å, not its UTF-8 bytes
    EXPECT_TRUE(shown.contains(QString::fromUtf8("2\u03B8")));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(HelpEngineTest, ViewerIsReusedAndReopensAfterTheUserClosesIt) {
    ASSERT_TRUE(AskHelpEngine(0, "lemvo.hlp", HELP_INDEX, 0));
    QTextBrowser* first = HelpViewer();
    ASSERT_TRUE(AskHelpEngine(0, "LEMVO.HLP", HELP_INDEX, 0));
    EXPECT_EQ(HelpViewer(), first);
    EXPECT_EQ(QApplication::topLevelWidgets().count(first), 1);

    // No events are processed between close() and the next check, so HelpViewer() must turn null
    // at once.
    first->close();
    EXPECT_EQ(HelpViewer(), nullptr);
    ASSERT_TRUE(AskHelpEngine(0, "lemvo.hlp", HELP_INDEX, 0));
    ASSERT_NE(HelpViewer(), nullptr);
    EXPECT_EQ(HelpViewer()->windowTitle(), "Lemvo Help");
}

TEST_F(HelpEngineTest, HelpFileNamesMatchWithoutRegardToCaseOrDirectory) {
    for (const char* name :
         {"lemvo.hlp", "Lemvo.Hlp", "C:\\LEMVO\\LEMVO.HLP", "/opt/help/lemvo.hlp"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(AskHelpEngine(0, name, HELP_INDEX, 0));
        EXPECT_NE(HelpViewer(), nullptr);
        // Closing the viewer in each round makes the check above prove that this very name opened
        // it.
        AskHelpEngine(0, name, HELP_QUIT, 0);
    }
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(HelpEngineTest, MissingHelpFileShowsTheEnginesMessageBox) {
    // The last name would lead to docs/help.md if the engine merely cut off ".hlp" and followed
    // the path.
    for (const char* name : {"other.hlp", "lemvo", "lemvo.txt", "", "lem vo.hlp", "docs/.hlp",
                             "../docs/help.md.hlp"}) {
        SCOPED_TRACE(name);
        // Emptied for each name, so the count of one below belongs to this request alone.
        boxes_.shown.clear();
        EXPECT_FALSE(AskHelpEngine(0, name, HELP_INDEX, 0));
        ASSERT_EQ(boxes_.shown.size(), 1u);
        // The name appears as it was given, directory included; an empty one yields "Cannot find
        // the help file .".
        EXPECT_EQ(boxes_.shown[0].text, "Cannot find the help file " + std::string(name) + ".");
        EXPECT_EQ(boxes_.shown[0].caption, "Help");
        EXPECT_EQ(boxes_.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(HelpViewer(), nullptr);
    }
}

TEST_F(HelpEngineTest, MissingFileLeavesAnOpenViewerAsItIs) {
    ASSERT_TRUE(AskHelpEngine(0, "lemvo.hlp", HELP_INDEX, 0));
    QTextBrowser* viewer = HelpViewer();
    const QString text = viewer->toPlainText();
    EXPECT_FALSE(AskHelpEngine(0, "other.hlp", HELP_INDEX, 0));
    EXPECT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(HelpViewer(), viewer);
    EXPECT_EQ(viewer->toPlainText(), text);
}

TEST_F(HelpEngineTest, QuitClosesTheViewerAndOtherCommandsDoNothing) {
    EXPECT_FALSE(AskHelpEngine(0, "lemvo.hlp", 0x0001, 0));  // a context command: no topics here
    EXPECT_EQ(HelpViewer(), nullptr);
    ASSERT_TRUE(AskHelpEngine(0, "lemvo.hlp", HELP_INDEX, 0));
    EXPECT_TRUE(AskHelpEngine(0, "lemvo.hlp", HELP_QUIT, 0));
    EXPECT_EQ(HelpViewer(), nullptr);
    EXPECT_TRUE(AskHelpEngine(0, "lemvo.hlp", HELP_QUIT, 0));  // nothing open: still fine
    // The refused context command is covered as well: it returns false without showing a box,
    // unlike a missing file.
    EXPECT_TRUE(boxes_.shown.empty());
}

}  // namespace
}  // namespace lemvo
