// Copying the plot to the clipboard: the picture handed over, the messages of
// the failed steps in their order, and what another reader of the clipboard gets.
#include "ui/copy_plot_to_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <ostream>
#include <string>
#include <vector>

#include "drawing/draw_plot.h"
#include "drawing/metafile.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "tests/model/worked_example.h"
#include "tests/support/scripted_environment.h"
#include "ui/program_records.h"

namespace lemvo {
namespace {

class CopyPlotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetClipboard();
        QGuiApplication::clipboard()->clear();
        ResetProgramRecords();
        gDSpacingPair = test::kWorkedPair;
        gPeakSet = test::WorkedPeaksAllOrders();
        RecomputeFit();
        SetMessageBoxScript(&boxes_);
    }
    void TearDown() override {
        SetMessageBoxScript(nullptr);
        ResetClipboard();
    }

    std::vector<std::string> ShownTexts() const {
        std::vector<std::string> texts;
        for (const MessageBoxScript::Shown& box : boxes_.shown) {
            texts.push_back(box.text);
        }
        return texts;
    }

    MessageBoxScript boxes_;
};

TEST_F(CopyPlotTest, HandsOverThePlotRecordedAtWidth640) {
    CopyPlotToClipboard();
    EXPECT_TRUE(boxes_.shown.empty());
    const MetafilePict* held = ClipboardPicture();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->mm, MM_ANISOTROPIC);
    EXPECT_EQ(held->xExt, 0);
    EXPECT_EQ(held->yExt, 0);
    ASSERT_NE(held->hMF, nullptr);

    Metafile expected;
    DrawPlot(expected, 640);
    EXPECT_EQ(held->hMF->Records(), expected.Records()) << held->hMF->ToText();
    const std::vector<std::string> texts = held->hMF->RecordTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "SetMapMode 8");
    EXPECT_EQ(texts[1], "SetWindowExt 390 234");
    EXPECT_EQ(texts[2], "SetViewportExt 500 300");
    EXPECT_EQ(held->hMF->FrameWidth(), 641);
    EXPECT_EQ(held->hMF->FrameHeight(), 385);

    // Closed at the end: it opens again.
    EXPECT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(CopyPlotTest, AnotherReaderGetsSvgAndPng) {
    CopyPlotToClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 641 385\""));
    EXPECT_TRUE(svg.contains("mean size = 678 Å")) << svg.left(300).toStdString();
    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(641, 385));
    // Order 2's red disc: logical centre (119.3, 47.4) at the scale 500/390 and
    // 300/234, clear of the regression line.
    EXPECT_EQ(png.pixel(153, 61) & 0xFFFFFF, 0xFF0000u);
}

struct FailureCase {
    const char* name;
    ClipboardFaults faults;
    std::vector<std::string> messages;
    bool handedOver;
};

// Test names and failure messages show the case by name, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyPlotFailureTest : public CopyPlotTest,
                            public ::testing::WithParamInterface<FailureCase> {};

// Each step is tried whatever became of the one before: a clipboard that cannot
// be opened can be neither emptied nor written either.
TEST_P(CopyPlotFailureTest, MessagesInTheirOrder) {
    SetClipboardFaults(GetParam().faults);
    const int live = Metafile::LiveCount();
    CopyPlotToClipboard();
    EXPECT_EQ(ShownTexts(), GetParam().messages);
    for (const MessageBoxScript::Shown& box : boxes_.shown) {
        EXPECT_EQ(box.caption, "ERROR");
        EXPECT_EQ(box.type, MB_OK);
        EXPECT_EQ(box.owner, 0u);
    }
    EXPECT_EQ(ClipboardPicture() != nullptr, GetParam().handedOver);
    // What the clipboard refused is released.
    EXPECT_EQ(Metafile::LiveCount(), live + (GetParam().handedOver ? 1 : 0));
    // Closed at the end, unless closing is what fails.
    SetClipboardFaults({});
    EXPECT_EQ(OpenClipboard(0), !GetParam().faults.close || GetParam().faults.open);
}

const std::string kOpen = "Could´nt open clipboard!";
const std::string kEmpty = "Could´nt empty clipboard!";
const std::string kWrite = "Could´nt write to clipboard!";

INSTANTIATE_TEST_SUITE_P(
    Steps, CopyPlotFailureTest,
    ::testing::Values(
        FailureCase{"Open", {.open = true}, {kOpen, kEmpty, kWrite}, false},
        FailureCase{"Empty", {.empty = true}, {kEmpty}, true},
        FailureCase{"Write", {.setData = true}, {kWrite}, false},
        FailureCase{"EmptyAndWrite", {.empty = true, .setData = true}, {kEmpty, kWrite}, false},
        FailureCase{"OpenAndClose", {.open = true, .close = true}, {kOpen, kEmpty, kWrite}, false},
        // Closing has no message of its own.
        FailureCase{"Close", {.close = true}, {}, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The clipboard already holds an earlier copy: a refused write leaves nothing
// half-replaced, and the next copy succeeds.
TEST_F(CopyPlotTest, RepeatedAfterAFailure) {
    SetClipboardFaults({.setData = true});
    CopyPlotToClipboard();
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{kWrite});
    SetClipboardFaults({});
    CopyPlotToClipboard();
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{kWrite});
    EXPECT_NE(ClipboardPicture(), nullptr);
}

}  // namespace
}  // namespace lemvo
