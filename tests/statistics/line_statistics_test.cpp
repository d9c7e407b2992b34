/*
 * Checks the straight-line statistics against values obtained by other routes: fractions worked by
 * hand, textbook formulas on raw sums, and the weighted normal equations. TextbookFit takes its t
 * from printed tables, so its limits do not depend on the program's own quantiles. The mean size
 * is the wavelength divided by x0, the x where the line meets y = 0, and the limits on x0
 * therefore become limits on the size in reverse order. Two tests first pass peaks through
 * RecomputeFit, because the fit they examine is filled there.
 */
#include "statistics/line_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/breadth_q_fit.h"
#include "worked_example.h"

namespace lemvo {
namespace {

// What a statistics textbook computes for y on x by ordinary least squares,
// from raw sums, with the tabulated t of the 95 % level passed in.
struct Textbook {
    double slope, intercept, r, slopeSE, interceptSE;
    // Dividing the wavelength by these limits swaps their roles: high gives the lower limit of the
    // size, low the upper one, and only a positive low gives an upper limit at all.
    double low, high;  // the calibration limits for x at y = 0
};

// Needs at least three points, x values that are not all equal and a slope other than 0; otherwise
// a division here has a zero denominator.
Textbook TextbookFit(const std::vector<double>& x, const std::vector<double>& y, double t) {
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
    }
    Textbook b{};
    b.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    b.intercept = (sy - b.slope * sx) / n;
    b.r = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
    double sse = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double e = y[i] - b.intercept - b.slope * x[i];
        sse += e * e;
    }
    // Two degrees of freedom go to the slope and the intercept, hence n - 2.
    const double s = std::sqrt(sse / (n - 2));
    const double Sxx = sxx - sx * sx / n;
    b.slopeSE = s / std::sqrt(Sxx);
    b.interceptSE = s * std::sqrt(sxx / (n * Sxx));
    // Inverse prediction of x at y = 0 (the calibration form of Fieller's limits).
    const double xm = sx / n;
    const double x0 = -b.intercept / b.slope;
    // g is (t / (slope / slopeSE))², so it stays below 1 exactly when the slope is significant at
    // the level of t. At 1 or above the two limits no longer enclose a finite interval. For the
    // "bounded" case below, s² = 0.0543, slope 0.85 and Sxx = 10 give g ≈ 0.076.
    const double g = t * t * s * s / (b.slope * b.slope * Sxx);
    const double centre = xm + (x0 - xm) / (1 - g);
    // The signed slope is a divisor, so low lies below high only for a rising line with g < 1.
    const double half =
        t * s / (b.slope * (1 - g)) * std::sqrt((1 - g) / n + (x0 - xm) * (x0 - xm) / Sxx);
    b.low = centre - half;
    b.high = centre + half;
    return b;
}

// The tolerance scales with the expected value. An expected 0 would leave no tolerance, so zeros
// are compared with EXPECT_EQ instead.
void ExpectRelative(double actual, double expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected));
}

TEST(LineStatistics, ThreePointsWorkedByHand) {
    // Line 0.5 x + 2/3, residuals -1/6, 1/3, -1/6: s² = 1/6, Sxx = 2, r = √3/2,
    // t = √3 on one degree of freedom, so p = 1 - (2/π)·atan √3 = 1/3.
    const std::vector<double> x{1, 2, 3}, y{1, 2, 2};
    // The empty third argument means no standard errors, which gives the unweighted fit.
    const LineStatistics s = ComputeLineStatistics(x, y, {}, 1.5);
    EXPECT_EQ(s.n, 3);
    EXPECT_FALSE(s.weighted);
    ExpectRelative(s.slope, 0.5);
    ExpectRelative(s.intercept, 2.0 / 3.0);
    ExpectRelative(s.R, std::sqrt(3.0) / 2.0);
    ExpectRelative(s.slopeSE, std::sqrt(1.0 / 12.0));
    // s²·Σx² / (n·Sxx) = (1/6)·14 / (3·2) = 7/18.
    ExpectRelative(s.interceptSE, std::sqrt(7.0 / 18.0));
    // The covariance of slope and intercept is -mean(x)·s²/Sxx = -2·(1/6)/2 = -1/6.
    ExpectRelative(s.covariance, -1.0 / 6.0);
    ASSERT_TRUE(s.rPValue.has_value());
    ExpectRelative(*s.rPValue, 1.0 / 3.0, 1e-11);
    // The line meets Q = 0 at x = -4/3: no size, and with one degree of freedom
    // the slope is far from significant, so the interval is unbounded.
    ExpectRelative(s.x0, -4.0 / 3.0);
    EXPECT_TRUE(std::isnan(s.meanSize));
    EXPECT_FALSE(s.meanSizeLow.has_value());
    EXPECT_FALSE(s.meanSizeHigh.has_value());
}

TEST(LineStatistics, AgreesWithTheTextbookFormulasAndFiellersLimits) {
    struct Case {
        const char* name;
        std::vector<double> x, y;
        double t;  // tabulated 97.5 % point for n - 2 degrees of freedom
        // False when the lower limit of x0 is not positive, because the size then has no finite
        // upper end.
        bool highBounded;
    };
    // Both lines rise and cross zero at a positive x, but differ in scatter. The first has x0 ≈
    // 1.376 with limits 0.610 and 1.875. The second has x0 = 1.25 with limits -0.423 and 2.026, so
    // only its lower size limit exists.
    const Case cases[] = {
        {"bounded", {1, 2, 3, 4, 5}, {-0.3, 0.6, 1.4, 1.9, 3.3}, 3.18244630528, true},
        {"reaches zero", {1, 2, 3, 4, 5}, {-0.1, 0.5, 1.8, 1.9, 3.6}, 3.18244630528, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Textbook b = TextbookFit(c.x, c.y, c.t);
        const double wavelength = 1.541838;
        const LineStatistics s = ComputeLineStatistics(c.x, c.y, {}, wavelength);
        ExpectRelative(s.slope, b.slope);
        ExpectRelative(s.intercept, b.intercept);
        ExpectRelative(s.R, b.r);
        ExpectRelative(s.slopeSE, b.slopeSE);
        ExpectRelative(s.interceptSE, b.interceptSE);
        ExpectRelative(s.meanSize, wavelength * b.slope / -b.intercept);
        ASSERT_TRUE(s.meanSizeLow.has_value());
        // The tabulated t carries 12 significant digits, too few for the default tolerance of
        // 1e-12.
        ExpectRelative(*s.meanSizeLow, wavelength / b.high, 1e-9);
        ASSERT_EQ(s.meanSizeHigh.has_value(), c.highBounded);
        EXPECT_EQ(b.low > 0, c.highBounded);
        if (c.highBounded)
            ExpectRelative(*s.meanSizeHigh, wavelength / b.low, 1e-9);
    }
}

TEST(LineStatistics, WorkedExampleAllOrders) {
    BreadthQFit fit;
    OrderQTable table;
    RecomputeFit(test::kWorkedPair, test::WorkedPeaksAllOrders(), table, fit);
    std::vector<double> x, y;
    // The fit stores its points from index 1, and with all eight orders selected they fill 1 to 8.
    for (int k = 1; k <= 8; ++k) {
        x.push_back(fit.x[static_cast<std::size_t>(k)]);
        y.push_back(fit.y[static_cast<std::size_t>(k)]);
    }
    // The 97.5 % point of t for 8 - 2 = 6 degrees of freedom.
    const Textbook b = TextbookFit(x, y, 2.44691185115);
    const LineStatistics s = ComputeFitStatistics(fit, kWavelength);
    EXPECT_EQ(s.n, 8);
    ExpectRelative(s.slope, b.slope, 1e-9);
    ExpectRelative(s.slopeSE, b.slopeSE, 1e-9);
    ExpectRelative(s.interceptSE, b.interceptSE, 1e-9);
    // Beside the 32-bit fit, not instead of it: the double line agrees to float
    // precision, and the size with the 1.541838 Å mean is the shown one.
    EXPECT_NEAR(s.slope, fit.slope, 1e-5 * fit.slope);
    EXPECT_NEAR(s.R, fit.R, 1e-6);
    EXPECT_NEAR(s.meanSize, MeanSize(fit.slope, fit.intercept), 0.05);
    ASSERT_TRUE(s.meanSizeLow && s.meanSizeHigh);
    ExpectRelative(*s.meanSizeLow, kWavelength / b.high, 1e-7);
    ExpectRelative(*s.meanSizeHigh, kWavelength / b.low, 1e-7);
    EXPECT_LT(*s.meanSizeLow, s.meanSize);
    EXPECT_GT(*s.meanSizeHigh, s.meanSize);
    ASSERT_TRUE(s.rPValue.has_value());
    // R = 0.9963 on 6 degrees of freedom: t = R √6 / √(1 − R²) ≈ 28.4.
    EXPECT_GT(*s.rPValue, 0.0);
    EXPECT_LT(*s.rPValue, 1e-6);
}

TEST(LineStatistics, TwoPointsGiveTheLineButNoTestAndNoInterval) {
    const std::vector<double> x{0.002, 0.004}, y{0.1, 0.3};
    const LineStatistics s = ComputeLineStatistics(x, y, {}, 1.541838);
    ExpectRelative(s.slope, 100.0, 1e-9);
    ExpectRelative(s.intercept, -0.1, 1e-9);
    EXPECT_NEAR(s.R, 1.0, 1e-15);
    ExpectRelative(s.meanSize, 1.541838 / 0.001, 1e-9);
    // With n - 2 = 0 degrees of freedom the scatter cannot be estimated, so everything that
    // depends on it stays undefined although the line itself is exact.
    EXPECT_FALSE(s.rPValue.has_value());
    EXPECT_TRUE(std::isnan(s.slopeSE));
    EXPECT_TRUE(std::isnan(s.interceptSE));
    EXPECT_FALSE(s.meanSizeLow.has_value());
    EXPECT_FALSE(s.meanSizeHigh.has_value());
}

TEST(LineStatistics, DegenerateInputsLeaveEverythingUndefined) {
    struct Case {
        const char* name;
        std::vector<double> x, y;
    };
    // A slope needs two different x values. The last case has three points, yet its Sxx is 0, so
    // counting points alone would not catch it.
    const Case cases[] = {
        {"none", {}, {}},
        {"one point", {0.003}, {0.2}},
        {"all at one x", {0.003, 0.003, 0.003}, {0.1, 0.2, 0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineStatistics s = ComputeLineStatistics(c.x, c.y, {}, 1.541838);
        EXPECT_TRUE(std::isnan(s.slope));
        EXPECT_TRUE(std::isnan(s.R));
        EXPECT_TRUE(std::isnan(s.meanSize));
        EXPECT_FALSE(s.rPValue.has_value());
        EXPECT_FALSE(s.meanSizeLow.has_value() || s.meanSizeHigh.has_value());
    }
    // Equal Q: a flat line, R and its test undefined.
    const std::vector<double> x{1, 2, 3}, y{0.5, 0.5, 0.5};
    const LineStatistics flat = ComputeLineStatistics(x, y, {}, 1.541838);
    EXPECT_EQ(flat.slope, 0.0);
    // R divides by the spread of y, which is 0 here, while the slope divides only by the spread of
    // x and stays defined.
    EXPECT_TRUE(std::isnan(flat.R));
    EXPECT_FALSE(flat.rPValue.has_value());
}

TEST(LineStatistics, PerfectLineOfManyPointsHasZeroErrorsAndAPointInterval) {
    const std::vector<double> x{1, 2, 3, 4}, y{1, 3, 5, 7};  // y = 2x - 1, x0 = 0.5
    const LineStatistics s = ComputeLineStatistics(x, y, {}, 2.0);
    EXPECT_EQ(s.slopeSE, 0.0);
    // Unlike the two-point line, this one has two degrees of freedom left, so the test exists: R =
    // 1 makes t infinite and p 0.
    ASSERT_TRUE(s.rPValue.has_value());
    EXPECT_EQ(*s.rPValue, 0.0);
    ASSERT_TRUE(s.meanSizeLow && s.meanSizeHigh);
    // Without scatter both limits fall on x0, and the size is 2.0 / 0.5 = 4.
    ExpectRelative(*s.meanSizeLow, 4.0);
    ExpectRelative(*s.meanSizeHigh, 4.0);
}

TEST(LineStatistics, WeightedFitSolvesTheWeightedNormalEquations) {
    const std::vector<double> x{1, 2, 3, 4, 5}, y{-0.3, 0.6, 1.4, 1.9, 3.3};
    const std::vector<double> se{0.1, 0.2, 0.1, 0.4, 0.2};
    double sw = 0, swx = 0, swy = 0, swxx = 0, swxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Weights are inverse variances: an error of 0.1 gives 100, one of 0.4 only 6.25.
        const double w = 1.0 / (se[i] * se[i]);
        sw += w;
        swx += w * x[i];
        swy += w * y[i];
        swxx += w * x[i] * x[i];
        swxy += w * x[i] * y[i];
    }
    // [sw swx; swx swxx] (a, b) = (swy, swxy), solved by Cramer's rule.
    const double det = sw * swxx - swx * swx;
    const double a = (swy * swxx - swx * swxy) / det;
    const double b = (sw * swxy - swx * swy) / det;
    double chi2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Dividing the residual by its error before squaring is the same as weighting its square
        // by w.
        const double e = (y[i] - a - b * x[i]) / se[i];
        chi2 += e * e;
    }
    // The 3 is five points less two fitted parameters.
    const double scale = chi2 / 3.0;  // relative weights: s² from the weighted scatter

    const LineStatistics s = ComputeLineStatistics(x, y, se, 1.5);
    EXPECT_TRUE(s.weighted);
    ExpectRelative(s.slope, b);
    ExpectRelative(s.intercept, a);
    // The inverse of the normal matrix has sw/det on the diagonal for the slope and swxx/det for
    // the intercept.
    ExpectRelative(s.slopeSE, std::sqrt(scale * sw / det));
    ExpectRelative(s.interceptSE, std::sqrt(scale * swxx / det));

    // Equal standard errors weigh nothing differently.
    const std::vector<double> equal(5, 0.3);
    const LineStatistics plain = ComputeLineStatistics(x, y, {}, 1.5);
    // A common factor in the weights cancels in the slope and in R. It cancels in the errors too,
    // because their scale comes from the scatter and not from the given errors.
    const LineStatistics even = ComputeLineStatistics(x, y, equal, 1.5);
    ExpectRelative(even.slope, plain.slope);
    ExpectRelative(even.slopeSE, plain.slopeSE);
    ExpectRelative(even.R, plain.R);
    ExpectRelative(*even.rPValue, *plain.rPValue, 1e-10);

    // A standard error that is not a positive number leaves nothing defined.
    const std::vector<double> bad{0.1, 0.0, 0.1, 0.1, 0.1};
    // One bad entry voids the whole line; its point is not dropped and the fit does not fall back
    // to equal weights.
    EXPECT_TRUE(std::isnan(ComputeLineStatistics(x, y, bad, 1.5).slope));
}

TEST(LineStatistics, MeanSizeWithTheDefaultWavelengthIsTheShownOne) {
    for (auto orders :
         {std::initializer_list<int>{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 4, 5, 6, 8}, {2, 5}}) {
        BreadthQFit fit;
        OrderQTable table;
        RecomputeFit(test::kWorkedPair, test::WorkedPeaks(orders), table, fit);
        // Compared exactly, so with the default wavelength both functions must return the
        // identical number, also for the two-order fit.
        EXPECT_EQ(MeanSizeWith(fit.slope, fit.intercept, kWavelength),
                  MeanSize(fit.slope, fit.intercept));
        ExpectRelative(MeanSizeWith(fit.slope, fit.intercept, 0.710749),
                       MeanSize(fit.slope, fit.intercept) * 0.710749 / kWavelength);
    }
    // A zero intercept puts x0 at 0, and the size is then NaN rather than infinite.
    EXPECT_TRUE(std::isnan(MeanSizeWith(1.0f, 0.0f, 1.5)));
}

// The argument is 2θ but the cosine takes θ: 120° must enter as cos 60° = 1/2, not as cos 120° =
// -1/2.
TEST(LineStatistics, BreadthErrorBecomesAnErrorOfBetaCosTheta) {
    // At 2θ = 120° cos θ = 1/2: 0.01° of breadth is 0.005° = 8.7266e-5 rad of x.
    ExpectRelative(BetaCosThetaStandardError(120.0f, 0.01), 0.005 * 3.141592653589793 / 180.0,
                   1e-7);
}

}  // namespace
}  // namespace lemvo
