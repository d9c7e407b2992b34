// The breadth-Q plot as a sequence of drawing operations: what DrawPlot records
// for the worked example at the three target widths, for no selection, for a
// falling fit, a zero intercept and points beyond the canvas.
#include "drawing/draw_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "drawing/metafile.h"
#include "model/model_records.h"
#include "tests/model/worked_example.h"

namespace lemvo {
namespace {

using Records = std::vector<std::string>;

const std::string kFontRecord =
    "CreateFontIndirect #16 height 16 width 0 escapement 0 orientation 0 weight 700 italic 0 "
    "underline 0 strikeOut 0 charSet 0 outPrecision 0 clipPrecision 0 quality 0 "
    "pitchAndFamily 0x22 face \"\"";

Records Join(std::initializer_list<Records> parts) {
    Records all;
    for (const Records& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Records Opening(const std::string& windowExt) {
    return {"SetMapMode 8",
            "SetWindowExt " + windowExt,
            "SetViewportExt 500 300",
            "SetTextAlign 6",
            kFontRecord,
            "SelectObject #16",
            "SetBkMode 1",
            "CreateSolidBrush #17 255 0 0",
            "SelectObject #17"};
}

// The eight discs and labels of the worked example.
const Records kWorkedPoints = {
    "Ellipse 83 101 91 109", "TextOut 105 97 \"001\"",  //
    "Ellipse 115 43 123 51", "TextOut 137 39 \"002\"",  //
    "Ellipse 49 197 57 205", "TextOut 71 193 \"003\"",  //
    "Ellipse 66 160 74 168", "TextOut 88 156 \"004\"",  //
    "Ellipse 126 6 134 14",  "TextOut 148 2 \"005\"",   //
    "Ellipse 70 138 78 146", "TextOut 92 134 \"006\"",  //
    "Ellipse 40 219 48 227", "TextOut 62 215 \"007\"",  //
    "Ellipse 104 65 112 73", "TextOut 126 61 \"008\"",
};

// From restoring the brush to the base line: the same for every model.
const Records kAxis = {
    "SelectObject #2",
    "DeleteObject #17",
    "TextOut 62 255 \"0.005\"",
    "TextOut 124 255 \"0.010\"",
    "TextOut 187 255 \"0.015\"",
    "TextOut 249 255 \"0.020\"",
    "TextOut 312 255 \"0.025\"",
    "TextOut 375 255 \"0.030\"",
    "TextOut 450 255 \"ßcosØ\"",
    "MoveTo 62 250",
    "LineTo 62 0",
    "MoveTo 124 250",
    "LineTo 124 0",
    "MoveTo 187 250",
    "LineTo 187 0",
    "MoveTo 249 250",
    "LineTo 249 0",
    "MoveTo 312 250",
    "LineTo 312 0",
    "MoveTo 375 250",
    "LineTo 375 0",
    "MoveTo 437 250",
    "LineTo 437 0",
    "MoveTo 499 250",
    "LineTo 499 0",
    "MoveTo 0 250",
    "LineTo 500 250",
};

Records Legend(const std::string& text) {
    return {"TextOut 250 280 \"" + text + "\"", "SelectObject #1", "DeleteObject #16",
            "CreatePen #18 style 0 width 2 colour 0 0 255", "SelectObject #18"};
}

// The regression line between the two given records (none: left out).
Records Line(const Records& moveAndLine) {
    return Join({moveAndLine, {"SelectObject #3", "DeleteObject #18"}});
}

const std::string kWorkedLegend =
    "R = 0.996     D1 = 14.200 Å    D2 = 10.000 Å    mean size = 678 Å";
const Records kWorkedLine = {"MoveTo 28 250", "LineTo 135 0"};

std::string Printed(const Metafile& picture) {
    return "recorded:\n" + picture.ToText();
}

class DrawPlotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModelRecords();
        gDSpacingPair = test::kWorkedPair;
        gPeakSet = test::WorkedPeaksAllOrders();
        RecomputeFit();
    }
};

struct WidthCase {
    int targetWidth;
    const char* windowExt;
};

// Test names and failure messages show the case by name, not its bytes.
void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << "width" << c.targetWidth;
}

class DrawPlotWidthTest : public DrawPlotTest, public ::testing::WithParamInterface<WidthCase> {};

// Only the window extent depends on the target width: every other coordinate is
// logical.
TEST_P(DrawPlotWidthTest, RecordsTheWorkedExample) {
    Metafile picture;
    DrawPlot(picture, GetParam().targetWidth);
    const Records expected = Join({Opening(GetParam().windowExt), kWorkedPoints, kAxis,
                                   Legend(kWorkedLegend), Line(kWorkedLine)});
    EXPECT_EQ(picture.RecordTexts(), expected) << Printed(picture);
}

INSTANTIATE_TEST_SUITE_P(TargetWidths, DrawPlotWidthTest,
                         ::testing::Values(WidthCase{500, "500 300"}, WidthCase{450, "555 333"},
                                           WidthCase{640, "390 234"}, WidthCase{8, "31250 18750"},
                                           WidthCase{32767, "7 4"}));

TEST_F(DrawPlotTest, NoOrderSelectedDrawsNoPointsAndKeepsTheCurrentFit) {
    gPeakSet.selected = {};
    Metafile picture;
    DrawPlot(picture, 500);
    const Records expected =
        Join({Opening("500 300"), kAxis, Legend(kWorkedLegend), Line(kWorkedLine)});
    EXPECT_EQ(picture.RecordTexts(), expected) << Printed(picture);
}

// The fit of no points has no line and no numbers: the legend says n/a and the
// line is left out.
TEST_F(DrawPlotTest, NoOrderSelectedAfterRecomputing) {
    gPeakSet.selected = {};
    RecomputeFit();
    Metafile picture;
    DrawPlot(picture, 500);
    const Records expected =
        Join({Opening("500 300"), kAxis,
              Legend("R = n/a     D1 = 14.200 Å    D2 = 10.000 Å    mean size = n/a Å"), Line({})});
    EXPECT_EQ(picture.RecordTexts(), expected) << Printed(picture);
}

struct FitCase {
    const char* name;
    float slope;
    float intercept;
    float R;
    const char* legend;
    Records line;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawPlotFitTest : public DrawPlotTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(DrawPlotFitTest, LegendAndLine) {
    gBreadthQFit.slope = GetParam().slope;
    gBreadthQFit.intercept = GetParam().intercept;
    gBreadthQFit.R = GetParam().R;
    Metafile picture;
    DrawPlot(picture, 500);
    const Records expected = Join({Opening("500 300"), kWorkedPoints, kAxis,
                                   Legend(GetParam().legend), Line(GetParam().line)});
    EXPECT_EQ(picture.RecordTexts(), expected) << Printed(picture);
}

INSTANTIATE_TEST_SUITE_P(
    Fits, DrawPlotFitTest,
    ::testing::Values(
        // A falling fit: the guarded slope 1e-7 puts the ends at x = -1.25e10 and
        // 5e10; the line is brought back to the 16-bit range along its direction
        // and crosses the canvas almost level at y = 200.
        FitCase{"Falling",
                -2.5f,
                0.1f,
                -0.5f,
                "R = -0.500     D1 = 14.200 Å    D2 = 10.000 Å    mean size = -0 Å",
                {"MoveTo -32768 200", "LineTo 32767 199"}},
        // With a negative intercept and the guarded slope both ends lie far to the
        // right of the 16-bit range: no part of the line can be drawn.
        FitCase{"GuardedBeyondTheRange",
                0.0f,
                -0.1f,
                0.25f,
                "R = 0.250     D1 = 14.200 Å    D2 = 10.000 Å    mean size = 0 Å",
                {}},
        // x0 = 0: the mean size has no finite value.
        FitCase{"ZeroIntercept",
                50.0f,
                0.0f,
                0.9f,
                "R = 0.900     D1 = 14.200 Å    D2 = 10.000 Å    mean size = n/a Å",
                {"MoveTo 0 250", "LineTo 125 0"}},
        FitCase{"NotANumber",
                kNotANumber,
                kNotANumber,
                kNotANumber,
                "R = n/a     D1 = 14.200 Å    D2 = 10.000 Å    mean size = n/a Å",
                {}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// Discs at and beyond the canvas edges: breadth 0 sits on the left edge, Q of
// 0.5 or more above the top; coordinates beyond the 16-bit range are held at
// its ends; an order without a Q value is left out.
TEST(DrawPlotEdges, PointsBeyondTheCanvas) {
    PeakSet peaks;
    OrderQTable table;
    peaks.selected = {1, 1, 1, 1, 1, 0, 0, 0};
    peaks.breadth[Order(1)] = 0.0f;     // x = 0
    table.Q[Order(1)] = 0.25f;          // y = 130
    peaks.breadth[Order(2)] = 1000.0f;  // x = 218166
    table.Q[Order(2)] = 0.5f;           // y = 0
    table.Q[Order(3)] = kNotANumber;
    peaks.breadth[Order(4)] = 0.0f;
    table.Q[Order(4)] = 0.75f;  // y = -130
    peaks.breadth[Order(5)] = -1000.0f;
    table.Q[Order(5)] = 100.0f;  // y = -51740
    BreadthQFit fit;
    fit.slope = fit.intercept = fit.R = kNotANumber;
    const DSpacingPair pair{14.2f, 10.0f};

    Metafile picture;
    DrawPlot(picture, 500, peaks, table, fit, pair);
    const Records expected =
        Join({Opening("500 300"),
              {"Ellipse -4 126 4 134", "TextOut 18 122 \"001\"",        //
               "Ellipse 32767 -4 32767 4", "TextOut 32767 -8 \"002\"",  //
               "Ellipse -4 -134 4 -126", "TextOut 18 -138 \"004\"",     //
               "Ellipse -32768 -32768 -32768 -32768", "TextOut -32768 -32768 \"005\""},
              kAxis,
              Legend("R = n/a     D1 = 14.200 Å    D2 = 10.000 Å    mean size = n/a Å"),
              Line({})});
    EXPECT_EQ(picture.RecordTexts(), expected) << Printed(picture);
}

// Widths whose window extent leaves the 16-bit range (and widths that are not
// positive) have no mapping: nothing is drawn.
TEST_F(DrawPlotTest, TargetWidthWithoutMappingDrawsNothing) {
    for (const int width : {7, 1, 0, -500, 32768}) {
        Metafile picture;
        DrawPlot(picture, width);
        EXPECT_TRUE(picture.Records().empty()) << width << "\n" << Printed(picture);
        EXPECT_EQ(PlotFrameForWidth(width).width, 0) << width;
    }
}

TEST(PlotFrame, IsTheCanvasUnderTheMapping) {
    EXPECT_EQ(PlotFrameForWidth(500).width, 500);
    EXPECT_EQ(PlotFrameForWidth(500).height, 300);
    EXPECT_EQ(PlotFrameForWidth(450).width, 450);   // 250000 / 555 = 450.45
    EXPECT_EQ(PlotFrameForWidth(450).height, 270);  // 90000 / 333 = 270.27
    EXPECT_EQ(PlotFrameForWidth(640).width, 641);   // 250000 / 390 = 641.03
    EXPECT_EQ(PlotFrameForWidth(640).height, 385);  // 90000 / 234 = 384.62
}

TEST_F(DrawPlotTest, RecordPlotSetsTheFrame) {
    Metafile picture;
    RecordPlot(picture, 640);
    EXPECT_EQ(picture.FrameWidth(), 641);
    EXPECT_EQ(picture.FrameHeight(), 385);
    Metafile direct;
    DrawPlot(direct, 640);
    EXPECT_EQ(picture.Records(), direct.Records());
}

TEST_F(DrawPlotTest, ChangesNothingOutsideTheSurface) {
    const BreadthQFit fit = gBreadthQFit;
    const OrderQTable table = gOrderQTable;
    Metafile first;
    Metafile second;
    DrawPlot(first, 640);
    DrawPlot(second, 640);
    EXPECT_EQ(first.Records(), second.Records());
    EXPECT_EQ(std::memcmp(&fit, &gBreadthQFit, sizeof fit), 0);
    EXPECT_EQ(std::memcmp(&table, &gOrderQTable, sizeof table), 0);
}

}  // namespace
}  // namespace lemvo
