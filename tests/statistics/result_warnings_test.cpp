/*
 * Checks which sentences a result is given and in which order. Small point sets go through
 * ComputeLineStatistics, and the resulting statistics, with the Fine-tune flag, the edge orders
 * and the instrument flag, go into ResultWarnings. Whole lists are compared, so an extra, missing
 * or reordered sentence fails as much as a changed word. The edge rule that singles out orders is
 * tested separately.
 */
#include "statistics/result_warnings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/files/comma_locale.h"

namespace lemvo {
namespace {

// The statistics of points on a line through Q = 0 at x0 = 0.004 rad (about
// 385 Å), with a little scatter, or of two points only.
LineStatistics Statistics(std::vector<double> x, std::vector<double> y) {
    return ComputeLineStatistics(x, y, {}, 1.541838);
}

// The two-sided p of R for the loose points, from the textbook: t = r·√(n − 2)
// / √(1 − r²) with 2 degrees of freedom, whose p is 1 − |t| / √(t² + 2).
std::string LoosePValueText() {
    // These must stay the same points as the "loose" sets in the tests below, whose warning text
    // is built from this result.
    const double x[] = {0.005, 0.006, 0.007, 0.008};
    const double y[] = {0.30, 0.10, 0.32, 0.15};
    double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < 4; ++i) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
    }
    const double r = (4 * sxy - sx * sy) / std::sqrt((4 * sxx - sx * sx) * (4 * syy - sy * sy));
    const double t = r * std::sqrt(2.0) / std::sqrt(1 - r * r);
    // With 2 degrees of freedom this reduces to 1 - |r|: r ≈ -0.272 gives p ≈ 0.728.
    const double p = 1 - std::fabs(t) / std::sqrt(t * t + 2);
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", p);
    return text;
}

TEST(ResultWarnings, EachCaseSaysWhatTheReaderMustKnow) {
    struct Case {
        const char* what;
        ResultWarningInput input;
        std::vector<std::string> expected;
    };
    // Here r ≈ 0.997 and p ≈ 0.003, well under 0.05, so no warning is expected.
    const LineStatistics sound = Statistics({0.005, 0.006, 0.007, 0.008}, {0.10, 0.21, 0.29, 0.41});
    // Two points have neither a p-value nor an interval, yet the only sentence expected for them
    // is the one on too few orders, not one on an unbounded size.
    const LineStatistics two = Statistics({0.005, 0.006}, {0.10, 0.21});
    // Q grows with β cos θ but from far above 0: the line reaches Q = 0 at a
    // negative β cos θ, so the legend's size is negative.
    const LineStatistics negative =
        Statistics({0.005, 0.006, 0.007, 0.008}, {1.00, 1.10, 1.20, 1.31});
    // The line falls, but still meets zero at a positive x of about 0.016, so its size is positive
    // and only the interval and the p-value draw warnings.
    const LineStatistics loose = Statistics({0.005, 0.006, 0.007, 0.008}, {0.30, 0.10, 0.32, 0.15});
    ResultWarningInput fineTuned{two, true, {}, false};
    ResultWarningInput edges{sound, false, {3, 5}, true};
    const std::vector<Case> cases = {
        {"a sound fit", {sound, false, {}, false}, {}},
        {"two orders",
         {two, false, {}, false},
         {"Fewer than 3 orders used (2): R of two points is always ±1."}},
        {"Fine-tune on two orders",
         fineTuned,
         {"Fewer than 3 orders used (2): R of two points is always ±1.",
          "Fine-tune ran on fewer than 3 orders: every pair gives R = ±1, so its best pair and "
          "the mean size it leaves mean nothing."}},
        {"a negative size",
         {negative, false, {}, false},
         {"The mean size is negative: the line reaches Q = 0 at a β cos θ of 0 or below."}},
        {"R not significant",
         {loose, false, {}, false},
         {"The mean size is unbounded: its 95 % interval has no upper end.",
          "R is not significant: p = " + LoosePValueText() + " is above 0.05."}},
        {"edges and instrument",
         edges,
         {"Orders 003 and 005 were fitted beyond the edge of the expected interval: check the "
          "d-spacings.",
          "The breadths are not corrected for the instrument, though an instrument file is known "
          "for this session."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultWarnings(c.input), c.expected) << c.what;
    }
}

TEST(ResultWarnings, PValueKeepsTheDecimalPointUnderACommaLocale) {
    const LineStatistics loose = Statistics({0.005, 0.006, 0.007, 0.008}, {0.30, 0.10, 0.32, 0.15});
    // Must be formatted before the comma locale is set, since snprintf takes its decimal mark from
    // the current locale.
    const std::string expected = LoosePValueText();
    const testing::CommaLocale comma;
    if (!comma.active()) {
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    }
    const std::vector<std::string> warnings = ResultWarnings({loose, false, {}, false});
    // Stops the test before warnings[1] is read from a shorter list; the sentence on p comes
    // second, after the one on the unbounded size.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[1].find("p = " + expected), std::string::npos) << warnings[1];
}

TEST(ResultWarnings, EdgeIsBeyondTheExpectedInterval) {
    struct Case {
        double position, low, high;
        bool edge;
    };
    // A position exactly on a limit is still inside, limits may arrive in descending order, and a
    // NaN position is not reported as an edge.
    for (const Case c : {Case{6.0, 5.2, 8.8, false}, Case{5.1, 5.2, 8.8, true},
                         Case{9.0, 5.2, 8.8, true}, Case{9.0, 8.8, 5.2, true},
                         Case{8.8, 5.2, 8.8, false}, Case{std::nan(""), 5.2, 8.8, false}}) {
        EXPECT_EQ(AtIntervalEdge(c.position, c.low, c.high), c.edge) << c.position;
    }
}

}  // namespace
}  // namespace lemvo
