// Editor windows on a text file: their caption, and what opening one says
// about its file.
#include "platform/file_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QPlainTextEdit>

#include "platform/message_box.h"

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
    TFileWindow::SetSaveAsScript(
        [&](const std::string&) -> std::optional<std::string> { return chosen; });

    TFileWindow window(nullptr, "Editor", "");
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(CaptionOf(window), "Editor - (Untitled)");
    window.Editor()->insertPlainText(QStringLiteral("Talc"));
    ASSERT_TRUE(window.IsChanged());
    EXPECT_TRUE(window.Save());
    EXPECT_EQ(window.FileName(), chosen);
    EXPECT_EQ(CaptionOf(window), "Editor - " + chosen);
    EXPECT_EQ(window.Title, "Editor - " + chosen);

    TFileWindow::SetSaveAsScript(nullptr);
    SetMessageBoxScript(nullptr);
    std::filesystem::remove(chosen);
}

}  // namespace
}  // namespace lemvo
