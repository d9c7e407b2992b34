// The plot window: its paint draws the plot at the recorded window width, and
// its context menu saves the picture to a file or copies it to the clipboard.
#include "ui/plot_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "drawing/draw_plot.h"
#include "drawing/metafile.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "platform/painter_surface.h"
#include "platform/system_text.h"
#include "platform/window_widget.h"
#include "tests/files/temp_dir.h"
#include "tests/model/worked_example.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "ui/details_window.h"
#include "ui/program_records.h"
#include "ui/surface_window.h"

namespace lemvo {
namespace {

using testing::ReadBytes;
using testing::TempDir;

class PlotWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramRecords();
        gDSpacingPair = test::kWorkedPair;
        gPeakSet = test::WorkedPeaksAllOrders();
        RecomputeFit();
        ResetClipboard();
        SetMessageBoxScript(&boxes_);

        parent_.Attr.W = 700;
        parent_.Attr.H = 400;
        ASSERT_TRUE(parent_.Create());
        plot_ = new TPlotWindow(&parent_);  // a child object: the parent deletes it
        plot_->Attr.Style |= WS_CHILD | WS_VISIBLE | WS_BORDER;
        plot_->Attr.X = 180;
        plot_->Attr.Y = 25;
        plot_->Attr.W = 450;
        plot_->Attr.H = 300;
        ASSERT_TRUE(plot_->Create());
        parent_.Show(SW_SHOW);
    }
    void TearDown() override {
        SetSavePictureScript({});
        SetMessageBoxScript(nullptr);
        ResetClipboard();
    }

    // Opens the context menu as a right click would and picks `text` in it
    // with the keyboard.
    void ChooseFromContextMenu(const char* text) {
        QWidget* widget = plot_->Widget();
        ASSERT_NE(widget, nullptr);
        bool found = false;
        QTimer::singleShot(0, [&found, text] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == FromSystemText(text)) {
                    found = true;
                    menu->setActiveAction(action);
                    PressKey(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
        });
        const QPoint position(100, 100);
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, widget->mapToGlobal(position));
        QApplication::sendEvent(widget, &event);
        EXPECT_TRUE(found) << text;
    }

    std::vector<std::string> ShownTexts() const {
        std::vector<std::string> texts;
        for (const MessageBoxScript::Shown& box : boxes_.shown) {
            texts.push_back(box.text + " | " + box.caption);
        }
        return texts;
    }

    TWindow parent_{nullptr, "Plot window test"};
    TPlotWindow* plot_ = nullptr;
    MessageBoxScript boxes_;
};

// What the window shows is DrawPlot at the recorded width 450 on its client
// area, over the erased background.
TEST_F(PlotWindowTest, PaintsThePlotAtTheRecordedWidth) {
    auto* widget = static_cast<WindowWidget*>(plot_->Widget());
    const QRect client = widget->ClientRect();
    const QImage shown = widget->grab(client).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), client.size());

    QImage expected(client.size(), QImage::Format_RGB32);
    expected.fill(shown.pixel(client.width() - 1, client.height() - 1));  // the background
    {
        QPainter painter(&expected);
        PainterSurface surface(painter);
        DrawPlot(surface, 450);
    }
    EXPECT_TRUE(shown == expected);
    // Order 2's red disc, logical centre (119.3, 47.4) at the scale 500 / 555.
    EXPECT_EQ(shown.pixel(107, 42) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(PlotWindowTest, NamedForAssistiveTools) {
    EXPECT_EQ(plot_->Widget()->accessibleName().toStdString(), "Breadth–Q plot");
}

// The legend is painted, so the window also carries it as its description, as
// of its latest paint: the fit shown and the fit described never differ.
TEST_F(PlotWindowTest, DescribesTheShownFitForAssistiveTools) {
    QWidget* widget = plot_->Widget();
    widget->grab();
    EXPECT_EQ(widget->accessibleDescription().toStdString(),
              "R = 0.996     D1 = 14.200 Å    D2 = 10.000 Å    mean size = 678 Å");

    gPeakSet.selected = {};
    RecomputeFit();
    widget->grab();
    EXPECT_EQ(widget->accessibleDescription().toStdString(),
              "R = n/a     D1 = 14.200 Å    D2 = 10.000 Å    mean size = n/a Å");
}

TEST_F(PlotWindowTest, CopyPictureHandsThePlotToTheClipboard) {
    ChooseFromContextMenu(kCopyPictureMenuText);
    const MetafilePict* held = ClipboardPicture();
    ASSERT_NE(held, nullptr);
    Metafile expected;
    DrawPlot(expected, 640);
    EXPECT_EQ(held->hMF->Records(), expected.Records());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(PlotWindowTest, CopyPictureReportsAClipboardThatCannotBeOpened) {
    SetClipboardFaults({.open = true});
    ChooseFromContextMenu(kCopyPictureMenuText);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Could´nt open clipboard! | ERROR",
                                                      "Could´nt empty clipboard! | ERROR",
                                                      "Could´nt write to clipboard! | ERROR"}));
}

struct SaveCase {
    const char* name;  // the file chosen in the dialog
    const char* magic;
};

// Test names and failure messages show the chosen file, not the case's bytes.
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class PlotWindowSaveTest : public PlotWindowTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(PlotWindowSaveTest, SavesThePictureInTheChosenType) {
    TempDir dir;
    const std::string path = dir.File(GetParam().name);
    std::string proposed;
    SetSavePictureScript([&](const std::string& name) -> std::optional<std::string> {
        proposed = name;
        return path;
    });
    ChooseFromContextMenu(kSavePictureMenuText);
    EXPECT_EQ(proposed, "plot.svg");
    EXPECT_TRUE(boxes_.shown.empty()) << ShownTexts().front();
    EXPECT_EQ(ReadBytes(path).find(GetParam().magic), 0u);
}

INSTANTIATE_TEST_SUITE_P(Types, PlotWindowSaveTest,
                         ::testing::Values(SaveCase{"plot.svg", "<?xml"},
                                           SaveCase{"plot.PNG", "\x89PNG"},
                                           SaveCase{"plot.pdf", "%PDF-"}));

// The saved picture is the plot as the window shows it: 450 wide.
TEST_F(PlotWindowTest, SavedPictureHasTheWindowsWidth) {
    TempDir dir;
    const std::string path = dir.File("plot.png");
    SetSavePictureScript([&](const std::string&) { return path; });
    plot_->SavePictureAs();
    const QImage saved(QString::fromStdString(path));
    EXPECT_EQ(saved.size(), QSize(450, 270));
}

TEST_F(PlotWindowTest, CancelledSaveWritesNothing) {
    TempDir dir;
    SetSavePictureScript([](const std::string&) { return std::nullopt; });
    ChooseFromContextMenu(kSavePictureMenuText);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(dir.Entries().empty());
}

// A file that cannot be written: the message names it, and nothing else changes.
TEST_F(PlotWindowTest, FailedSaveSaysSo) {
    TempDir dir;
    dir.Write("old.svg", "old");
    for (const std::string name : {"no/such/dir/plot.svg", "plot.jpg", "old.svg/x.svg"}) {
        boxes_.shown.clear();
        const std::string path = dir.File(name);
        SetSavePictureScript([&](const std::string&) { return path; });
        ChooseFromContextMenu(kSavePictureMenuText);
        EXPECT_EQ(ShownTexts(),
                  std::vector<std::string>{"Unable to write file \"" + path + "\" to disk | Lemvo"})
            << name;
        // The second text says why.
        ASSERT_EQ(boxes_.shown.size(), 1U);
        EXPECT_FALSE(boxes_.shown[0].detail.empty()) << name;
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.svg"});
    EXPECT_EQ(ReadBytes(dir.File("old.svg")), "old");
}

// The context menu opens the details view and the refinement surface as
// windows of their own, one of each however often they are chosen.
TEST_F(PlotWindowTest, ContextMenuOpensTheDetailsAndTheSurface) {
    const auto windows = [](const char* title) {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            count += w->isVisible() && w->windowTitle() == FromSystemText(title);
        }
        return count;
    };
    for (int turn = 0; turn < 2; ++turn) {
        ChooseFromContextMenu(kDetailsMenuText);
        ChooseFromContextMenu(kSurfaceMenuText);
    }
    EXPECT_EQ(windows(kDetailsTitle), 1);
    EXPECT_EQ(windows(kSurfaceTitle), 1);
}

// The details view opens the surface too, the same one the menu opens.
TEST_F(PlotWindowTest, DetailsViewOpensTheSurface) {
    TDetailsWindow* details = plot_->ShowDetails();
    ASSERT_NE(details, nullptr);
    auto* button = details->findChild<QPushButton*>("surface");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isHidden());
    const auto surfaces = [] {
        int open = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            open += w->isVisible() && w->windowTitle() == FromSystemText(kSurfaceTitle);
        }
        return open;
    };
    EXPECT_EQ(surfaces(), 0);
    button->click();
    EXPECT_EQ(surfaces(), 1);
    plot_->ShowSurface();
    EXPECT_EQ(surfaces(), 1);
}

}  // namespace
}  // namespace lemvo
