/*
 * Checks the straight line fitted through the selected peaks, with x the breadth in radians times
 * cos θ and y the order's Q, and the mean size read from that line. RecomputeFit fills the Q table
 * and the fit from a spacing pair and a peak set; MeanSize then takes the slope and intercept, and
 * the formatters give the text shown. Expected floats are written in hexadecimal and compared
 * exactly, so even a change in the order of the arithmetic can fail these tests. Undefined results
 * travel as not-a-number up to the text "n/a".
 */
#include "model/breadth_q_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "model/number_text.h"
#include "tests/model/worked_example.h"

namespace lemvo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct FitRow {
    std::vector<int> selected;
    float n;
    float slope;
    float intercept;
    float R;
    std::string rText;
    std::string sizeText;
};

class WorkedExampleFitTest : public ::testing::TestWithParam<FitRow> {};

TEST_P(WorkedExampleFitTest, GivesTheExactLineAndTexts) {
    const FitRow& row = GetParam();
    PeakSet peaks;
    // Every order gets its position and breadth, so a row that selects only some of them also
    // shows that the rest stay out of the sums.
    for (int l = 1; l <= kOrderCount; ++l) {
        peaks.position[Order(l)] = test::kWorkedPositions[l];
        peaks.breadth[Order(l)] = test::kWorkedBreadths[l];
    }
    for (int l : row.selected) {
        peaks.selected[Order(l)] = 1;
    }
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(test::kWorkedPair, peaks, table, fit);
    EXPECT_EQ(fit.n, row.n);
    EXPECT_EQ(fit.slope, row.slope);
    EXPECT_EQ(fit.intercept, row.intercept);
    EXPECT_EQ(fit.R, row.R);
    EXPECT_EQ(FormatFixed3(fit.R), row.rText);
    // The size is the wavelength divided by the x at which the line reaches Q = 0. For the first
    // row x0 = 0.13258 / 58.282 ≈ 0.0022748, and 1.541838 / 0.0022748 ≈ 678.
    EXPECT_EQ(FormatFixed0(MeanSize(fit.slope, fit.intercept)), row.sizeText);
    // All eight Q values are stored, selected or not.
    EXPECT_EQ(table.Q, ComputeOrderQ(test::kWorkedPair.D1, test::kWorkedPair.D2));
}

// slope ≈ 58.282, 56.560, 80.748; intercept ≈ −0.13258, −0.11760, −0.36160.
INSTANTIATE_TEST_SUITE_P(
    Selections, WorkedExampleFitTest,
    ::testing::Values(FitRow{{1, 2, 3, 4, 5, 6, 7, 8},
                             8.0f,
                             0x1.d2418ep+5f,
                             -0x1.0f84f8p-3f,
                             0x1.fe17c4p-1f,
                             "0.996",
                             "678"},
                      FitRow{{1, 2, 4, 5, 6, 8},
                             6.0f,
                             0x1.c47b08p+5f,
                             -0x1.e1b15p-4f,
                             0x1.fc0244p-1f,
                             "0.992",
                             "742"},
                      FitRow{{2, 5}, 2.0f, 0x1.42fdcp+6f, -0x1.724622p-2f, 1.0f, "1.000", "344"}));

TEST(RecomputeFitTest, PointsFollowAscendingOrderNumbers) {
    const PeakSet peaks = test::WorkedPeaksAllOrders();
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(test::kWorkedPair, peaks, table, fit);
    EXPECT_EQ(fit.x[1], 0x1.c8da9p-8f);   // ≈ 0.006971
    EXPECT_EQ(fit.x[8], 0x1.1b7532p-7f);  // ≈ 0.008650
    // Points are counted from 1, and with all orders selected point k is order k.
    for (int k = 1; k <= kOrderCount; ++k) {
        EXPECT_EQ(fit.y[k], table.Q[Order(k)]);
    }
}

TEST(RecomputeFitTest, UnselectedOrdersChangeNothing) {
    const PeakSet clean = test::WorkedPeaks({1, 2, 4, 5, 6, 8});
    PeakSet junk = clean;
    junk.position[Order(3)] = -1.0e30f;
    // Not-a-number survives any sum and even a multiplication by zero, so the equal results below
    // show that unselected values never enter the arithmetic.
    junk.breadth[Order(3)] = kNaN;
    junk.position[Order(7)] = 0.0f;
    junk.breadth[Order(7)] = 3.0e38f;
    junk.selected[Order(7)] = 2;  // only exactly 1 selects
    OrderQTable tableClean, tableJunk;
    BreadthQFit fitClean, fitJunk;
    RecomputeFit(test::kWorkedPair, clean, tableClean, fitClean);
    RecomputeFit(test::kWorkedPair, junk, tableJunk, fitJunk);
    EXPECT_EQ(fitJunk.n, 6.0f);
    EXPECT_EQ(fitJunk.slope, fitClean.slope);
    EXPECT_EQ(fitJunk.intercept, fitClean.intercept);
    EXPECT_EQ(fitJunk.R, fitClean.R);
    EXPECT_EQ(tableJunk.Q, tableClean.Q);
}

// A line through two points with different x and Q fits exactly, so R can only be 1 or -1, with
// the sign of the slope.
TEST(RecomputeFitTest, FallingLineThroughTwoPointsHasRMinusOne) {
    PeakSet peaks;
    peaks.breadth[Order(1)] = 0.2f;  // Q 0.296
    peaks.breadth[Order(2)] = 0.1f;  // Q 0.409, at a smaller x
    peaks.selected[Order(1)] = peaks.selected[Order(2)] = 1;
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(test::kWorkedPair, peaks, table, fit);
    EXPECT_EQ(fit.R, -1.0f);
    EXPECT_LT(fit.slope, 0.0f);
}

TEST(BetaCosThetaTest, PositionZeroGivesTheBreadthInRadians) {
    EXPECT_EQ(BetaCosTheta(0.0f, 0.5f), 0x1.1df46ap-7f);  // 0.5° = 0.0087266 rad
    // The position is the full angle 2θ and is halved before the cosine: 0.40° is 0.0069813 rad,
    // times cos 3.11° ≈ 0.99853 gives 0.006971.
    EXPECT_EQ(BetaCosTheta(6.22f, 0.40f), 0x1.c8da9p-8f);
}

// No line and no correlation are defined: every result is not-a-number and
// shows "n/a", and nothing traps on the way.
struct DegenerateRow {
    const char* name;
    DSpacingPair pair;
    PeakSet peaks;
};

// Equal position and breadth give equal x while Q still varies by order, so the spread in x, which
// the slope is divided by, is zero.
PeakSet SameX(std::initializer_list<int> orders) {
    PeakSet peaks = test::WorkedPeaks(orders);
    for (int l : orders) {
        peaks.position[Order(l)] = 20.0f;
        peaks.breadth[Order(l)] = 0.3f;
    }
    return peaks;
}

class DegenerateFitTest : public ::testing::TestWithParam<DegenerateRow> {};

TEST_P(DegenerateFitTest, GivesNotANumberShownAsNotAvailable) {
    const DegenerateRow& row = GetParam();
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(row.pair, row.peaks, table, fit);
    EXPECT_TRUE(std::isnan(fit.slope));
    EXPECT_TRUE(std::isnan(fit.intercept));
    EXPECT_TRUE(std::isnan(fit.R));
    // A not-a-number slope alone would be replaced by 1e-7 and give a size; it is the not-a-number
    // intercept that makes this one undefined.
    const double size = MeanSize(fit.slope, fit.intercept);
    EXPECT_TRUE(std::isnan(size));
    EXPECT_EQ(FormatFixed3(fit.R), "n/a");
    EXPECT_EQ(FormatFixed0(size), "n/a");
}

// With equal spacings the points lie on a level line, yet slope and intercept are expected to be
// undefined, not just R. The names become part of the test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateFitTest,
    ::testing::Values(
        DegenerateRow{"NoOrderSelected", test::kWorkedPair, test::WorkedPeaks({})},
        DegenerateRow{"OneOrder", test::kWorkedPair, test::WorkedPeaks({5})},
        DegenerateRow{"TwoOrdersSameX", test::kWorkedPair, SameX({2, 5})},
        DegenerateRow{"ThreeOrdersSameX", test::kWorkedPair, SameX({1, 3, 7})},
        DegenerateRow{"AllQEqual", DSpacingPair{14.2f, 14.2f}, test::WorkedPeaksAllOrders()},
        DegenerateRow{"QNotAvailable", DSpacingPair{1.0f, 5000.0f}, test::WorkedPeaksAllOrders()}),
    [](const ::testing::TestParamInfo<DegenerateRow>& info) { return info.param.name; });

struct SlopeRow {
    float slope;
    double guarded;
};

class GuardedSlopeTest : public ::testing::TestWithParam<SlopeRow> {};

TEST_P(GuardedSlopeTest, ReplacesSlopesBelowTheThreshold) {
    EXPECT_EQ(GuardedSlope(GetParam().slope), GetParam().guarded) << GetParam().slope;
}

// The threshold is compared as a double, which is why 1.0e-8f is replaced and the next float up is
// kept. Not-a-number must be replaced too, so a plain "slope < threshold" test would not do, as it
// is false for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuardedSlopeTest,
    ::testing::Values(SlopeRow{58.282f, 58.282f}, SlopeRow{2.0e-8f, 2.0e-8f},
                      // The float nearest 1e-8 lies just below the double 1e-8.
                      SlopeRow{1.0e-8f, 1.0e-7f},
                      SlopeRow{std::nextafter(1.0e-8f, 1.0f), std::nextafter(1.0e-8f, 1.0f)},
                      SlopeRow{0.0f, 1.0e-7f}, SlopeRow{-0.0f, 1.0e-7f}, SlopeRow{-3.0f, 1.0e-7f},
                      SlopeRow{kNaN, 1.0e-7f},
                      SlopeRow{std::numeric_limits<float>::infinity(),
                               std::numeric_limits<double>::infinity()}));

struct SizeRow {
    float slope;
    float intercept;
    std::string text;
};

class MeanSizeTest : public ::testing::TestWithParam<SizeRow> {};

TEST_P(MeanSizeTest, ShowsTheSize) {
    const SizeRow& row = GetParam();
    EXPECT_EQ(FormatFixed0(MeanSize(row.slope, row.intercept)), row.text);
}

// With the slope replaced by 1e-7 and intercept -0.1, the size is 1.541838 · 1e-7 / 0.1 ≈ 1.5e-6,
// which rounds to "0"; a positive intercept flips the sign and the text keeps it as "-0". A zero
// intercept of either sign has to give "n/a" and not an infinite size.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeanSizeTest,
    ::testing::Values(SizeRow{0x1.d2418ep+5f, -0x1.0f84f8p-3f, "678"},
                      // A replaced slope makes the size tiny: 0, or -0 for a positive intercept.
                      SizeRow{-5.0f, -0.1f, "0"}, SizeRow{-5.0f, 0.1f, "-0"},
                      SizeRow{kNaN, 0.1f, "-0"},
                      // The line reaches Q = 0 at x0 = 0: no size.
                      SizeRow{58.282f, 0.0f, "n/a"}, SizeRow{58.282f, -0.0f, "n/a"},
                      SizeRow{58.282f, kNaN, "n/a"}));

}  // namespace
}  // namespace lemvo
