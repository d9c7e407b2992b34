// Editor windows on a text file: their caption, and what opening one says
// about its file.
#include "platform/file_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <QPlainTextEdit>

#include "platform/message_box.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"

namespace lemvo {
namespace {

std::string CaptionOf(const TFileWindow& window) {
    return window.Widget()->windowTitle().toStdString();
}

// The caption is the window's title and the file's name; it follows each new
// name without piling the earlier ones up.
TEST(FileWindowTest, TheCaptionFollowsTheFileName) {
    const std::filesystem::path dir(::testing::TempDir());
    const std::string chosen = (dir / "file-window-caption.dat").string();
    std::filesystem::remove(chosen);
    MessageBoxScript boxes;
    SetMessageBoxScript(&boxes);
    SetSaveAsScript([&](const std::string&) -> std::optional<std::string> { return chosen; });

    TFileWindow window(nullptr, "Editor", "");
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(CaptionOf(window), "Editor - (Untitled)");
    window.Editor()->insertPlainText(QStringLiteral("Talc"));
    ASSERT_TRUE(window.IsChanged());
    EXPECT_TRUE(window.Save());
    EXPECT_EQ(window.FileName(), chosen);
    EXPECT_EQ(CaptionOf(window), "Editor - " + chosen);
    EXPECT_EQ(window.Title, "Editor - " + chosen);

    SetSaveAsScript(nullptr);
    SetMessageBoxScript(nullptr);
    std::filesystem::remove(chosen);
}

// An untitled window has no file to read: it opens empty and says nothing,
// while a file that cannot be read is still reported.
TEST(FileWindowTest, OnlyAFileThatCannotBeReadIsReportedOnOpening) {
    const std::string missing =
        (std::filesystem::path(::testing::TempDir()) / "no-such-file.dat").string();
    std::filesystem::remove(missing);
    struct Row {
        std::string fileName;
        std::vector<std::string> messages;
    };
    const std::vector<Row> rows = {
        {"", {}},
        {missing, {"Unable to read file \"" + missing + "\" from disk"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fileName);
        MessageBoxScript boxes;
        SetMessageBoxScript(&boxes);
        TFileWindow window(nullptr, "Editor", row.fileName);
        ASSERT_TRUE(window.Create());
        SetMessageBoxScript(nullptr);

        std::vector<std::string> shown;
        for (const MessageBoxScript::Shown& box : boxes.shown) {
            shown.push_back(box.text);
        }
        EXPECT_EQ(shown, row.messages);
        EXPECT_EQ(window.FileName(), "");
        EXPECT_EQ(CaptionOf(window), "Editor - (Untitled)");
        EXPECT_EQ(window.Editor()->toPlainText(), QString());
        EXPECT_FALSE(window.IsChanged());
    }
}

// A window destroyed and made again gets an edit of its own, which lasts when
// the old window's widgets are deleted, and loads its file again.
TEST(FileWindowTest, AWindowMadeAgainHasItsOwnEdit) {
    const std::string file =
        (std::filesystem::path(::testing::TempDir()) / "file-window-again.dat").string();
    {
        std::ofstream out(file, std::ios::binary);
        out << "Talc\n9.35\n";
    }
    TFileWindow window(nullptr, "Editor", file);
    ASSERT_TRUE(window.Create());
    QWidget* first = window.Widget();
    window.Destroy();
    EXPECT_EQ(window.Editor(), nullptr);
    ASSERT_TRUE(window.Create());
    ASSERT_NE(window.Editor(), nullptr);
    EXPECT_NE(window.Widget(), first);
    EXPECT_TRUE(window.Widget()->isAncestorOf(window.Editor()));
    ProcessPendingDeletes();

    ASSERT_NE(window.Editor(), nullptr);
    EXPECT_EQ(window.Editor()->toPlainText(), QStringLiteral("Talc\n9.35\n"));
    EXPECT_FALSE(window.IsChanged());
    window.Editor()->insertPlainText(QStringLiteral("x"));
    EXPECT_TRUE(window.IsChanged());
    EXPECT_EQ(window.TextBytes(), "xTalc\n9.35\n");
    window.Destroy();
    ProcessPendingDeletes();
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace lemvo
