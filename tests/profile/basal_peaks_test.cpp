#include "profile/basal_peaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "tests/profile/synthetic_pattern.h"

namespace lemvo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ExpectedRangeTest, LiesBetweenTheComponentsOrders) {
    struct Row {
        int order;
        double d1, d2;
        double secondD;  // the d-spacing of the interval's other end
    };
    const Row rows[] = {
        {1, 10.0, 17.0, 8.5},         // l·D2/D1 = 1.7: the second component's 002
        {2, 10.0, 17.0, 17.0 / 3.0},  // 3.4: its 003
        {5, 10.0, 17.0, 17.0 / 9.0},  // 8.5 rounds away from 0: its 009
        {3, 14.2, 10.0, 5.0},         // 2.11: its 002, at a higher d than D1/3
        {4, 10.0, 10.0, 2.5},         // coinciding orders: one angle
        {1, 30.0, 10.0, 30.0},        // nearest order 0: the main component alone
        {1, 10.0, 0.0, 10.0},         // no second component
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "order " << row.order << ", " << row.d1 << " / " << row.d2);
        const ExpectedRange range = ComputeExpectedRange(row.order, row.d1, row.d2, 1.540598);
        const double a = 360.0 / M_PI * std::asin(1.540598 / (2.0 * row.d1 / row.order));
        const double b = 360.0 / M_PI * std::asin(1.540598 / (2.0 * row.secondD));
        EXPECT_NEAR(range.low, std::min(a, b), 1e-12);
        EXPECT_NEAR(range.high, std::max(a, b), 1e-12);
    }
    // D1 = 10 Å, Cu Kα1: the 001 of the main component at 8.836 °2θ.
    EXPECT_NEAR(ComputeExpectedRange(1, 10.0, 17.0, 1.540598).low, 8.8358, 1e-4);
    // No angle for d < λ/2, and none for a D1 that is no spacing.
    EXPECT_TRUE(std::isnan(ComputeExpectedRange(8, 5.0, 6.0, 1.540598).low));
    EXPECT_TRUE(std::isnan(ComputeExpectedRange(1, 0.0, 6.0, 1.540598).high));
    EXPECT_TRUE(std::isnan(ComputeExpectedRange(1, kNaN, 6.0, 1.540598).high));
}

TEST(BasalPeaksTest, FitsEveryOrderOfAMixedLayerPattern) {
    const test::SyntheticPattern recipe = test::MixedLayerRecipe(78.0, 7);
    const PatternInput pattern = test::MakePattern(recipe);
    const PeakFitResult result =
        FitBasalPeaks(pattern, 10.0, 17.0, {1, 2, 3, 4, 5, 6, 7, 8}, PeakFitOptions{});
    ASSERT_TRUE(result.error.empty());
    ASSERT_EQ(result.peaks.size(), 8u);
    for (int l = 1; l <= 8; ++l) {
        const FittedPeak& row = result.peaks[l - 1];
        const test::TruePeak& truth = recipe.peaks[l - 1];
        SCOPED_TRACE(testing::Message() << "order " << l);
        EXPECT_EQ(row.order, l);
        ASSERT_EQ(row.status, PeakStatus::kFitted) << row.reason;
        EXPECT_LT(row.expectedLow, truth.position);
        EXPECT_GT(row.expectedHigh, truth.position);
        EXPECT_NEAR(row.position, truth.position, 0.01);
        EXPECT_NEAR(row.integralBreadth / test::TrueIntegralBreadth(truth), 1.0, 0.05);
        EXPECT_GT(row.sigma.position, 0.0);
        EXPECT_GT(row.sigma.d, 0.0);
    }
}

TEST(BasalPeaksTest, OrdersBeyondThePatternOrWithoutAPeakSaySo) {
    // The pattern ends at 60 °2θ: orders 7 and 8 lie beyond it. Order 4's
    // reflection is left out of the pattern.
    test::SyntheticPattern recipe = test::MixedLayerRecipe(60.0, 3);
    recipe.peaks.erase(recipe.peaks.begin() + 3);
    const PatternInput pattern = test::MakePattern(recipe);
    const PeakFitResult result = FitBasalPeaks(pattern, 10.0, 17.0, {8, 4, 1, 7}, PeakFitOptions{});
    ASSERT_EQ(result.peaks.size(), 4u);
    const PeakStatus expected[] = {PeakStatus::kOutsidePattern, PeakStatus::kNotFound,
                                   PeakStatus::kFitted, PeakStatus::kOutsidePattern};
    const int orders[] = {8, 4, 1, 7};
    for (std::size_t k = 0; k < 4; ++k) {
        const FittedPeak& row = result.peaks[k];
        EXPECT_EQ(row.order, orders[k]);
        EXPECT_EQ(row.status, expected[k]) << "order " << row.order;
        if (row.status != PeakStatus::kFitted) {
            // Never a made-up value.
            EXPECT_TRUE(std::isnan(row.position));
            EXPECT_TRUE(std::isnan(row.integralBreadth));
            EXPECT_TRUE(std::isnan(EvaluateFittedModel(row, 30.0)));
        }
    }
    EXPECT_EQ(PeakStatusText(result.peaks[0].status), "outside the pattern");
    EXPECT_EQ(PeakStatusText(result.peaks[1].status), "not found");
    EXPECT_EQ(PeakStatusText(result.peaks[2].status), "fitted");
}

// D1 = 17, D2 = 10 Å: order 1 lies in 5.19 ... 8.84 °2θ, order 2 in 8.84 ...
// 10.40, and with the tolerance each reaches into the other's interval.
TEST(BasalPeaksTest, OneReflectionNeverStandsForTwoOrders) {
    test::SyntheticPattern recipe;
    recipe.first = 3.0;
    recipe.last = 14.0;
    recipe.background = 200.0;
    recipe.slope = -5.0;
    recipe.seed = 9;
    recipe.peaks = {{8.60, 5000.0, 0.4, 0.5, 0.5}, {9.40, 800.0, 0.4, 0.5, 0.5}};
    const PeakFitResult both =
        FitBasalPeaks(test::MakePattern(recipe), 17.0, 10.0, {2, 1}, PeakFitOptions{});
    ASSERT_EQ(both.peaks.size(), 2u);
    EXPECT_EQ(both.peaks[0].order, 2);
    EXPECT_NEAR(both.peaks[0].position, 9.40, 0.01);
    EXPECT_NEAR(both.peaks[1].position, 8.60, 0.005);

    // Without a reflection of its own, order 2 does not borrow order 1's.
    recipe.peaks.pop_back();
    const PeakFitResult one =
        FitBasalPeaks(test::MakePattern(recipe), 17.0, 10.0, {1, 2}, PeakFitOptions{});
    EXPECT_EQ(one.peaks[0].status, PeakStatus::kFitted);
    EXPECT_EQ(one.peaks[1].status, PeakStatus::kNotFound);
}

TEST(AllPeaksTest, SeparatesTwoPeaksThreeTenthsOfADegreeApart) {
    test::SyntheticPattern recipe;
    recipe.first = 22.0;
    recipe.last = 32.0;
    recipe.background = 120.0;
    recipe.slope = -2.0;
    recipe.peaks = {{26.60, 2500.0, 0.20, 0.5, 0.5}, {26.90, 1500.0, 0.20, 0.5, 0.5}};
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        recipe.seed = seed;
        const PeakFitResult result = FitAllPeaks(test::MakePattern(recipe), PeakFitOptions{});
        ASSERT_EQ(result.peaks.size(), 2u) << "seed " << seed;
        for (std::size_t k = 0; k < 2; ++k) {
            const FittedPeak& row = result.peaks[k];
            ASSERT_EQ(row.status, PeakStatus::kFitted) << row.reason;
            EXPECT_EQ(row.order, 0);
            EXPECT_TRUE(std::isnan(row.expectedLow));
            EXPECT_NEAR(row.position, recipe.peaks[k].position, 0.005);
            EXPECT_NEAR(row.height / recipe.peaks[k].height, 1.0, 0.05);
            EXPECT_NEAR(row.integralBreadth / test::TrueIntegralBreadth(recipe.peaks[k]), 1.0,
                        0.03);
            // Fitted together: each sees the other as its neighbour.
            EXPECT_EQ(row.neighbours.size(), 1u);
        }
        // The model drawn over the window follows the counts without noise.
        test::SyntheticPattern exact = recipe;
        exact.seed = 0;
        const PatternInput truth = test::MakePattern(exact);
        const FittedPeak& first = result.peaks[0];
        int inside = 0;
        for (std::size_t i = 0; i < truth.twoTheta.size(); ++i) {
            const double model = EvaluateFittedModel(first, truth.twoTheta[i]);
            if (std::isnan(model)) {
                EXPECT_TRUE(truth.twoTheta[i] < first.group.low ||
                            truth.twoTheta[i] > first.group.high);
                continue;
            }
            ++inside;
            // Well inside the counting noise of a single point.
            EXPECT_NEAR(model, truth.counts[i], 2.0 * std::sqrt(truth.counts[i]))
                << truth.twoTheta[i];
        }
        EXPECT_GT(inside, 100);
    }
}

TEST(AllPeaksTest, NeitherNoiseNorAKalpha2LineCountsAsAPeak) {
    test::SyntheticPattern flat;
    flat.first = 2.0;
    flat.last = 77.0;
    flat.step = 0.015;
    flat.background = 200.0;
    flat.slope = -1.5;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        flat.seed = seed;
        EXPECT_TRUE(FitAllPeaks(test::MakePattern(flat), PeakFitOptions{}).peaks.empty())
            << "seed " << seed;
    }
    // A narrow reflection at 62 °2θ, where Kα2 stands apart from Kα1.
    test::SyntheticPattern sharp = flat;
    sharp.first = 58.0;
    sharp.last = 66.0;
    sharp.step = 0.01;
    sharp.background = 50.0;
    sharp.slope = 0.0;
    sharp.peaks = {{62.0, 4000.0, 0.08, 0.5, 0.5}};
    sharp.seed = 2;
    const PeakFitResult result = FitAllPeaks(test::MakePattern(sharp), PeakFitOptions{});
    ASSERT_EQ(result.peaks.size(), 1u);
    EXPECT_NEAR(result.peaks[0].position, 62.0, 0.003);
    EXPECT_NEAR(result.peaks[0].fwhm, 0.08, 0.004);
}

TEST(BasalPeaksTest, MonochromaticAndRescaledPatterns) {
    test::SyntheticPattern recipe;
    recipe.first = 14.0;
    recipe.last = 22.0;
    recipe.background = 150.0;
    recipe.peaks = {{17.70, 3000.0, 0.5, 0.4, 0.5}};
    recipe.seed = 5;
    const double breadth = test::TrueIntegralBreadth(recipe.peaks[0]);

    // Without Kα2 the peak is a single profile.
    recipe.doublet = false;
    FittedPeak row = FitPeakInRange(test::MakePattern(recipe), 17.0, 18.5, 2, PeakFitOptions{});
    ASSERT_EQ(row.status, PeakStatus::kFitted) << row.reason;
    EXPECT_EQ(row.order, 2);
    EXPECT_NEAR(row.position, 17.70, 0.005);
    EXPECT_NEAR(row.integralBreadth / breadth, 1.0, 0.02);
    EXPECT_EQ(row.shape.height2, 0.0);

    // Counts per second (every count divided by 40): the noise model follows
    // the scale, and the fit finds the same peak with its σ scaled alike.
    recipe.doublet = true;
    PatternInput pattern = test::MakePattern(recipe);
    const FittedPeak raw = FitPeakInRange(pattern, 17.0, 18.5, 2, PeakFitOptions{});
    for (double& y : pattern.counts) {
        y /= 40.0;
    }
    const PeakFitResult scaled = FitBasalPeaks(pattern, 10.0, 17.0, {2}, PeakFitOptions{});
    EXPECT_NEAR(scaled.noise.scale, std::sqrt(1.0 / 40.0), 0.03);
    ASSERT_EQ(scaled.peaks[0].status, PeakStatus::kFitted) << scaled.peaks[0].reason;
    EXPECT_NEAR(scaled.peaks[0].position, raw.position, 0.002);
    EXPECT_NEAR(scaled.peaks[0].integralBreadth / breadth, 1.0, 0.02);
    EXPECT_NEAR(scaled.peaks[0].height * 40.0 / raw.height, 1.0, 0.01);
}

TEST(BasalPeaksTest, AsymmetricProfileWhereItFitsClearlyBetter) {
    test::SyntheticPattern recipe;
    recipe.first = 4.0;
    recipe.last = 13.0;
    recipe.background = 300.0;
    recipe.slope = -15.0;
    recipe.peaks = {{8.84, 5000.0, 0.6, 0.4, 0.35}};
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        recipe.seed = seed;
        const PatternInput pattern = test::MakePattern(recipe);
        const FittedPeak row = FitPeakInRange(pattern, 8.0, 9.5, 1, PeakFitOptions{});
        ASSERT_EQ(row.status, PeakStatus::kFitted);
        EXPECT_TRUE(row.asymmetric);
        EXPECT_NEAR(row.shape.asymmetry, 0.35, 0.03);
        EXPECT_NEAR(row.position, 8.84, 0.005);
        EXPECT_NEAR(row.integralBreadth / test::TrueIntegralBreadth(recipe.peaks[0]), 1.0, 0.02);

        PeakFitOptions symmetricOnly;
        symmetricOnly.allowAsymmetric = false;
        // Held symmetric, the profile misses the counts across the peak by
        // far more than their noise: that fit is not believed.
        const FittedPeak forced = FitPeakInRange(pattern, 8.0, 9.5, 1, symmetricOnly);
        ASSERT_EQ(forced.status, PeakStatus::kRejected);
        EXPECT_NE(forced.reason.find("the model misses the counts across the peak"),
                  std::string::npos)
            << forced.reason;
        EXPECT_FALSE(forced.asymmetric);
        EXPECT_GT(forced.group.chiSquare, 1.5 * row.group.chiSquare);
    }
}

// At a fine step a window holds so many counts that the polynomial
// background's small misfit of a low-angle rise is far beyond their noise,
// and a split profile takes part of it up; a background one term richer
// takes up more, so the reflections stay symmetric. A true asymmetry is
// still found there.
TEST(BasalPeaksTest, AFineStepCallsNoBackgroundMisfitAnAsymmetry) {
    struct Case {
        const char* name;
        double first, last, step;
        std::vector<test::TruePeak> truths;
        bool asymmetric;
    };
    const std::vector<Case> cases{
        {"two symmetric orders on a rise",
         2.0,
         14.0,
         0.00012,
         {{6.2859, 6000.0, 0.807, 0.5, 0.5}, {9.9298, 900.0, 0.50, 0.5, 0.5}},
         false},
        {"one asymmetric reflection", 4.0, 13.0, 0.0003, {{8.84, 5000.0, 0.6, 0.4, 0.35}}, true},
    };
    for (const Case& c : cases) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            test::SyntheticPattern recipe;
            recipe.first = c.first;
            recipe.last = c.last;
            recipe.step = c.step;
            recipe.background = 412.0;
            recipe.slope = -4.0;
            recipe.rise = 900.0;
            recipe.riseLength = 2.5;
            recipe.peaks = c.truths;
            recipe.seed = seed;
            const PatternInput pattern = test::MakePattern(recipe);
            std::vector<int> orders;
            for (std::size_t k = 0; k < c.truths.size(); ++k) {
                orders.push_back(static_cast<int>(k) + 1);
            }
            // D1 = 17 and D2 = 10 Å put orders 1 and 2 around the truths of
            // the first case; the second case's reflection is order 1 of
            // D1 = 10 Å alone.
            const PeakFitResult result =
                c.truths.size() == 2 ? FitBasalPeaks(pattern, 17.0, 10.0, orders, PeakFitOptions{})
                                     : FitBasalPeaks(pattern, 10.0, 10.0, orders, PeakFitOptions{});
            ASSERT_EQ(result.peaks.size(), c.truths.size());
            for (std::size_t k = 0; k < c.truths.size(); ++k) {
                const FittedPeak& row = result.peaks[k];
                ASSERT_EQ(row.status, PeakStatus::kFitted) << row.reason;
                EXPECT_EQ(row.asymmetric, c.asymmetric);
                EXPECT_NEAR(row.shape.asymmetry, c.truths[k].asymmetry, 0.01);
                // Within what a 0.01° step's fit of the same counts could
                // tell, although the background's misfit now biases the
                // position by a few of its own, much smaller σ.
                EXPECT_NEAR(row.position, c.truths[k].position, 0.002);
            }
        }
    }
}

TEST(BasalPeaksTest, UnusablePatternsGiveAStatusNotACrash) {
    struct Case {
        const char* name;
        PatternInput pattern;
        bool error;  // refused as a whole, rather than searched in vain
    };
    auto ramp = [](std::size_t n, double value) {
        PatternInput p;
        for (std::size_t i = 0; i < n; ++i) {
            p.twoTheta.push_back(5.0 + 0.02 * static_cast<double>(i));
            p.counts.push_back(value);
        }
        return p;
    };
    std::vector<Case> cases;
    cases.push_back({"flat", ramp(2000, 250.0), false});
    cases.push_back({"all zero", ramp(2000, 0.0), false});
    cases.push_back({"negative", ramp(2000, -5.0), false});
    Case nan{"a count that is not a number", ramp(2000, 100.0), true};
    nan.pattern.counts[700] = kNaN;
    cases.push_back(nan);
    Case infinite{"an infinite angle", ramp(2000, 100.0), true};
    infinite.pattern.twoTheta[1999] = std::numeric_limits<double>::infinity();
    cases.push_back(infinite);
    cases.push_back({"nine points", ramp(9, 100.0), true});
    Case backwards{"angles going back", ramp(2000, 100.0), true};
    backwards.pattern.twoTheta[10] = backwards.pattern.twoTheta[9];
    cases.push_back(backwards);
    Case sizes{"sizes that differ", ramp(2000, 100.0), true};
    sizes.pattern.counts.pop_back();
    cases.push_back(sizes);
    Case wavelength{"no wavelength", ramp(2000, 100.0), true};
    wavelength.pattern.wavelength1 = 0.0;
    cases.push_back(wavelength);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PeakFitResult orders = FitBasalPeaks(c.pattern, 10.0, 17.0, {1, 2}, PeakFitOptions{});
        EXPECT_EQ(!orders.error.empty(), c.error) << orders.error;
        ASSERT_EQ(orders.peaks.size(), 2u);
        for (const FittedPeak& row : orders.peaks) {
            EXPECT_NE(row.status, PeakStatus::kFitted);
            EXPECT_TRUE(std::isnan(row.position));
            if (c.error) {
                EXPECT_EQ(row.status, PeakStatus::kNotConverged);
                EXPECT_EQ(row.reason, orders.error);
            }
        }
        const PeakFitResult all = FitAllPeaks(c.pattern, PeakFitOptions{});
        EXPECT_TRUE(all.peaks.empty());
        const FittedPeak range = FitPeakInRange(c.pattern, 8.0, 10.0, 1, PeakFitOptions{});
        EXPECT_NE(range.status, PeakStatus::kFitted);
    }
}

TEST(PeakGroupFitTest, TooFewPointsInTheWindow) {
    test::SyntheticPattern recipe;
    recipe.first = 16.0;
    recipe.last = 20.0;
    recipe.peaks = {{17.7, 2000.0, 0.4, 0.5, 0.5}, {18.3, 1000.0, 0.4, 0.5, 0.5}};
    const PatternInput pattern = test::MakePattern(recipe);
    const PeakSearch search = FindPeakCandidates(pattern, 5.0);
    ASSERT_EQ(search.candidates.size(), 2u);
    // Two doublets and a line need 10 parameters; 14 points leave too few.
    const std::size_t first = search.candidates[0].index - 7;
    const GroupFit fit = FitPeakGroup(pattern, first, first + 13, search.candidates, {});
    EXPECT_FALSE(fit.converged);
    EXPECT_EQ(fit.reason, "too few points in the fit window (14)");
    EXPECT_TRUE(fit.sigmas.empty());
}

}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// Every row that is not simply "fitted" says why: a limit the fit reached, a
// σ it cannot give, or the reason it is not believed.
TEST(PeakStatusTest, FitsAtALimitOrNotBelievedSaySo) {
    struct Case {
        const char* name;
        test::TruePeak peak;
        double step;
        bool doublet;
        std::uint64_t seed;  // 0: counts without noise
        double low, high, tolerance;
        PeakStatus status;
        const char* says;  // in the status line
        bool sigma;        // a σ of the position is given
    };
    // clang-format off
    const Case cases[] = {
        {"Gaussian",               {17.700, 3000.0, 0.40, 0.0, 0.5}, 0.02, true,  1, 17.0, 18.5,  0.5, PeakStatus::kFitted,   "fitted, η at its Gaussian limit", true},
        {"Lorentzian, no noise",   {17.700, 3000.0, 0.40, 1.0, 0.5}, 0.02, true,  0, 17.0, 18.5,  0.5, PeakStatus::kFitted,   "fitted, η at its Lorentzian limit, σ unknown: the counts carry no noise", false},
        {"narrower than the step", {20.000, 2000.0, 0.01, 0.5, 0.5}, 0.05, true,  3, 19.5, 20.5,  0.5, PeakStatus::kRejected, "is below the step of the pattern", false},
        {"fitted past its interval", {8.843, 5000.0, 0.40, 0.5, 0.5}, 0.02, false, 0, 8.80, 8.841, 0.0, PeakStatus::kRejected, "lies outside its interval 8.800-8.841 °2θ", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyntheticPattern recipe;
        // On a grid of whole steps from a whole degree, which need not hold the
        // peak's own position.
        recipe.first = std::floor(c.peak.position) - 4.0;
        recipe.last = recipe.first + 8.0;
        recipe.step = c.step;
        recipe.doublet = c.doublet;
        recipe.seed = c.seed;
        recipe.peaks = {c.peak};
        PatternInput pattern = test::MakePattern(recipe);
        if (!c.doublet) {
            pattern.wavelength2 = 0.0;
        }
        PeakFitOptions options;
        options.tolerance = c.tolerance;
        const FittedPeak row = FitPeakInRange(pattern, c.low, c.high, 1, options);
        EXPECT_EQ(row.status, c.status) << PeakStatusLine(row);
        EXPECT_NE(PeakStatusLine(row).find(c.says), std::string::npos) << PeakStatusLine(row);
        EXPECT_EQ(std::isfinite(row.sigma.position), c.sigma);
        if (row.status == PeakStatus::kFitted) {
            EXPECT_NEAR(row.position, c.peak.position, 0.005);
        } else {
            // Nothing of a rejected fit is handed on as a number.
            EXPECT_TRUE(std::isnan(row.position));
            EXPECT_TRUE(std::isnan(row.integralBreadth));
        }
    }
}

// A width the window cannot show is not a peak: the fit of a hump far
// broader than the seed's window is not believed.
TEST(PeakGroupFitTest, AWidthBeyondTheWindowIsRejected) {
    test::SyntheticPattern recipe;
    recipe.first = 10.0;
    recipe.last = 30.0;
    recipe.slope = 0.0;
    recipe.seed = 3;
    recipe.peaks = {{20.0, 2000.0, 3.0, 0.5, 0.5}};
    const PatternInput pattern = test::MakePattern(recipe);
    PeakCandidate seed;
    seed.index = 500;
    seed.position = 20.0;
    seed.top = 2100.0;
    seed.prominence = 2000.0;
    seed.fwhm = 0.2;
    const GroupFit fit = FitPeakGroup(pattern, 470, 530, {seed}, {});
    ASSERT_TRUE(fit.converged) << fit.reason;
    ASSERT_EQ(fit.rejections.size(), 1u);
    EXPECT_NE(fit.rejections[0].find("is more than its fit window reaches on either side"),
              std::string::npos)
        << fit.rejections[0];
}

// A pattern without noise (processed data): every order is found and fitted
// symmetric as it was made, and no σ is pretended.
TEST(BasalPeaksTest, CountsWithoutNoiseAreFittedWithoutSigma) {
    const test::SyntheticPattern recipe = test::MixedLayerRecipe(78.0, 0);
    const PeakFitResult result = FitBasalPeaks(test::MakePattern(recipe), 10.0, 17.0,
                                               {1, 2, 3, 4, 5, 6, 7, 8}, PeakFitOptions{});
    ASSERT_EQ(result.peaks.size(), 8u);
    for (int l = 1; l <= 8; ++l) {
        const FittedPeak& row = result.peaks[l - 1];
        SCOPED_TRACE(testing::Message() << "order " << l << ": " << PeakStatusLine(row));
        ASSERT_EQ(row.status, PeakStatus::kFitted);
        EXPECT_FALSE(row.asymmetric);
        EXPECT_NEAR(row.position, recipe.peaks[l - 1].position, 0.002);
        EXPECT_NE(PeakStatusLine(row).find("σ unknown: the counts carry no noise"),
                  std::string::npos);
        EXPECT_TRUE(std::isnan(row.sigma.integralBreadth));
    }
}

}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// A peak 0.15° inside either end of the pattern has its background on one
// side only: the row says it is at the edge.
TEST(BasalPeaksTest, APeakAtThePatternsEndSaysSo) {
    for (const bool low : {true, false}) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << (low ? "low" : "high") << " end, seed " << seed);
            test::SyntheticPattern recipe;
            const double position = low ? 5.15 : 35.85;
            recipe.first = low ? 5.0 : 31.0;
            recipe.last = low ? 9.0 : 36.0;
            recipe.background = 200.0;
            recipe.seed = seed;
            recipe.peaks = {{position, 2000.0, 0.4, 0.5, 0.5}};
            const FittedPeak row = FitPeakInRange(test::MakePattern(recipe), position - 0.5,
                                                  position + 0.5, 1, PeakFitOptions{});
            ASSERT_EQ(row.status, PeakStatus::kFitted) << PeakStatusLine(row);
            EXPECT_NE(PeakStatusLine(row).find("at the pattern's edge (less reliable)"),
                      std::string::npos)
                << PeakStatusLine(row);
        }
    }
}

}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// Two reflections close together: a pair 0.3° apart is reported as two (also
// where the first one's Kα2 line falls between them or fills the gap), a shoulder of 30 %
// 0.2° above a peak is found or the row says the peak may hold two.
TEST(AllPeaksTest, PairsAreTwoAndShouldersSaySo) {
    struct Case {
        const char* name;
        test::TruePeak first, second;
        bool pair;  // both must be found
    };
    // clang-format off
    const Case cases[] = {
        {"pair at 17.7",           {17.70, 3000.0, 0.20, 0.5, 0.5}, {18.00, 2000.0, 0.20, 0.5, 0.5}, true},
        {"pair at 26.6",           {26.60, 3000.0, 0.20, 0.5, 0.5}, {26.90, 2000.0, 0.20, 0.5, 0.5}, true},
        {"pair around a Kα2 line", {70.00, 3000.0, 0.15, 0.5, 0.5}, {70.30, 1500.0, 0.15, 0.5, 0.5}, true},
        // Here the second has no maximum of its own: only the residuals show it.
        {"pair without a gap",     {60.00, 3000.0, 0.20, 0.5, 0.5}, {60.30, 2000.0, 0.20, 0.5, 0.5}, true},
        {"shoulder at 17.7",       {17.70, 3000.0, 0.20, 0.5, 0.5}, {17.90, 900.0,  0.20, 0.5, 0.5}, false},
        {"shoulder at 26.6",       {26.60, 3000.0, 0.20, 0.5, 0.5}, {26.80, 900.0,  0.20, 0.5, 0.5}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            test::SyntheticPattern recipe;
            recipe.first = c.first.position - 4.0;
            recipe.last = c.first.position + 4.0;
            recipe.background = 100.0;
            recipe.seed = seed;
            recipe.peaks = {c.first, c.second};
            const PeakFitResult result = FitAllPeaks(test::MakePattern(recipe), PeakFitOptions{});
            auto near = [&](const test::TruePeak& truth) -> const FittedPeak* {
                for (const FittedPeak& row : result.peaks) {
                    if (row.status == PeakStatus::kFitted &&
                        std::abs(row.position - truth.position) <= 0.01) {
                        return &row;
                    }
                }
                return nullptr;
            };
            if (c.pair) {
                for (const test::TruePeak& truth : {c.first, c.second}) {
                    const FittedPeak* row = near(truth);
                    ASSERT_NE(row, nullptr) << "no fitted peak at " << truth.position;
                    EXPECT_NEAR(row->integralBreadth / test::TrueIntegralBreadth(truth), 1.0, 0.08);
                }
            } else {
                const FittedPeak* main = nullptr;
                for (const FittedPeak& row : result.peaks) {
                    if (row.status == PeakStatus::kFitted &&
                        std::abs(row.position - c.first.position) <= 0.05) {
                        main = &row;
                    }
                }
                ASSERT_NE(main, nullptr);
                const bool says =
                    PeakStatusLine(*main).find("may hold two peaks") != std::string::npos;
                EXPECT_TRUE(near(c.second) != nullptr || says) << PeakStatusLine(*main);
            }
        }
    }
}

}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// A glycolated illite-smectite beside discrete illite: the discrete 10 Å
// peak at the D2 end of order 1's interval (5.19 ... 8.84 °2θ) is stronger
// than the interstratified 001 inside it, which the order takes all the same,
// saying which peak it passed over.
TEST(BasalPeaksTest, AnOrderPrefersItsIntervalsInsideToAPureComponentsPeak) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        test::SyntheticPattern recipe;
        recipe.first = 3.0;
        recipe.last = 12.0;
        recipe.background = 300.0;
        recipe.slope = -20.0;
        recipe.seed = seed;
        recipe.peaks = {{5.72, 1500.0, 0.60, 0.5, 0.5}, {8.80, 4000.0, 0.20, 0.5, 0.5}};
        const PeakFitResult result =
            FitBasalPeaks(test::MakePattern(recipe), 17.0, 10.0, {1}, PeakFitOptions{});
        ASSERT_EQ(result.peaks.size(), 1u);
        const FittedPeak& row = result.peaks[0];
        ASSERT_EQ(row.status, PeakStatus::kFitted) << PeakStatusLine(row);
        EXPECT_NEAR(row.position, 5.72, 0.01);
        EXPECT_NE(PeakStatusLine(row).find("passed over the peak at 8.8"), std::string::npos)
            << PeakStatusLine(row);
        EXPECT_NE(PeakStatusLine(row).find("at the D2 end of the interval"), std::string::npos);
    }
}

}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// What the counts cannot show well is said: a top clipped flat (a detector
// that stopped counting) and a peak sampled by too few points.
TEST(BasalPeaksTest, ClippedTopsAndSparseSamplingAreNoted) {
    struct Case {
        const char* name;
        double fwhm, step, clip;  // clip: counts above this are cut to it; 0 for none
        const char* note;         // expected, or "" for neither note
    };
    const Case cases[] = {
        {"clipped", 0.40, 0.02, 12000.0, "saturated top ("},
        {"sparse", 0.06, 0.02, 0.0, "too few points across the peak (3.0 per FWHM)"},
        {"neither", 0.40, 0.02, 0.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyntheticPattern recipe;
        recipe.first = 14.0;
        recipe.last = 22.0;
        recipe.step = c.step;
        recipe.seed = 2;
        recipe.peaks = {{17.70, 20000.0, c.fwhm, 0.5, 0.5}};
        PatternInput pattern = test::MakePattern(recipe);
        if (c.clip > 0.0) {
            for (double& y : pattern.counts) {
                y = std::min(y, c.clip);
            }
        }
        const FittedPeak row = FitPeakInRange(pattern, 17.0, 18.5, 1, PeakFitOptions{});
        const std::string line = PeakStatusLine(row);
        if (*c.note != '\0') {
            EXPECT_NE(line.find(c.note), std::string::npos) << line;
        } else {
            EXPECT_EQ(line.find("saturated"), std::string::npos) << line;
            EXPECT_EQ(line.find("too few points"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// Every number and text of two results, to the bit.
void ExpectSameRows(const PeakFitResult& one, const PeakFitResult& other) {
    ASSERT_EQ(one.peaks.size(), other.peaks.size());
    for (std::size_t k = 0; k < one.peaks.size(); ++k) {
        const FittedPeak& a = one.peaks[k];
        const FittedPeak& b = other.peaks[k];
        SCOPED_TRACE(testing::Message() << "row " << k);
        EXPECT_EQ(PeakStatusLine(a), PeakStatusLine(b));
        for (const auto& [x, y] : {std::pair{a.start, b.start},
                                   {a.position, b.position},
                                   {a.height, b.height},
                                   {a.fwhm, b.fwhm},
                                   {a.eta, b.eta},
                                   {a.integralBreadth, b.integralBreadth},
                                   {a.sigma.position, b.sigma.position},
                                   {a.sigma.area, b.sigma.area},
                                   {a.sigma.integralBreadth, b.sigma.integralBreadth}}) {
            EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << x << " against " << y;
        }
    }
}

void CheckOneFitWhateverTheMode(const PatternInput& pattern, int fitted) {
    const PeakFitResult orders =
        FitBasalPeaks(pattern, 10.0, 17.0, {1, 2, 3, 4, 5, 6, 7, 8}, PeakFitOptions{});
    const PeakFitResult all = FitAllPeaks(pattern, PeakFitOptions{});
    {
        // The groups fitted on threads of their own give the same rows.
        SCOPED_TRACE("on 4 threads");
        PeakFitOptions parallel;
        parallel.threads = 4;
        ExpectSameRows(orders,
                       FitBasalPeaks(pattern, 10.0, 17.0, {1, 2, 3, 4, 5, 6, 7, 8}, parallel));
        ExpectSameRows(all, FitAllPeaks(pattern, parallel));
    }
    int compared = 0;
    for (const FittedPeak& row : orders.peaks) {
        if (row.status != PeakStatus::kFitted) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "order " << row.order);
        const auto same = std::find_if(all.peaks.begin(), all.peaks.end(),
                                       [&](const FittedPeak& p) { return p.start == row.start; });
        ASSERT_NE(same, all.peaks.end());
        EXPECT_EQ(same->position, row.position);
        EXPECT_EQ(same->integralBreadth, row.integralBreadth);
        EXPECT_EQ(same->sigma.integralBreadth, row.sigma.integralBreadth);
        const FittedPeak again =
            FitPeakInRange(pattern, row.start - 0.001, row.start + 0.001, row.order, {});
        EXPECT_EQ(again.position, row.position);
        EXPECT_EQ(again.integralBreadth, row.integralBreadth);
        ++compared;
    }
    EXPECT_EQ(compared, fitted);
}

// A progress that says stop is asked between the groups' fits whatever the
// threads: the orders after it are cancelled, those before it fitted.
TEST(BasalPeaksTest, ProgressStopsTheFitsOnAnyNumberOfThreads) {
    const PatternInput pattern = test::MakePattern(test::MixedLayerRecipe(78.0, 3));
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        PeakFitOptions options;
        options.threads = threads;
        options.progress = [](std::size_t done, std::size_t) { return done < 2; };
        const PeakFitResult result =
            FitBasalPeaks(pattern, 10.0, 17.0, {1, 2, 3, 4, 5, 6, 7, 8}, options);
        ASSERT_EQ(result.peaks.size(), 8u);
        for (std::size_t k = 0; k < 8; ++k) {
            EXPECT_EQ(PeakStatusLine(result.peaks[k]),
                      k < 2 ? "fitted" : "not converged (cancelled)");
        }
    }
}

// One fit of a peak whatever asked for it: the orders, the all-peaks search,
// either fitted on several threads, and a refit from the window's start
// position give the same numbers, also
// where the background has a low-angle rise and a peak lies at the pattern's
// end.
TEST(BasalPeaksTest, APeakHasOneFitWhateverTheMode) {
    struct Case {
        const char* name;
        test::SyntheticPattern recipe;
        int fitted;  // orders
    };
    test::SyntheticPattern rise = test::MixedLayerRecipe(46.0, 4);
    rise.first = 4.5;
    rise.rise = 4000.0;
    rise.riseLength = 1.2;
    rise.last = rise.peaks[5].position + 0.15;  // order 6 at the end
    const Case cases[] = {
        {"eight orders", test::MixedLayerRecipe(78.0, 3), 8},
        {"a low-angle rise, order 6 at the end", rise, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckOneFitWhateverTheMode(test::MakePattern(c.recipe), c.fitted);
    }
}
}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// Another phase's reflection is never an order unless the user lets it be, or
// it is the only peak clearly inside the interval; every candidate an order
// does not take is reported with why.
TEST(BasalPeaksTest, OtherPhasesLinesAreNoOrdersUnlessPicked) {
    struct Row {
        const char* what;
        double d1, d2;
        int order;
        double first, last;
        std::vector<test::TruePeak> peaks;
        bool takePhasePeaks;
        PeakStatus status;
        double position;                  // NaN: no fit
        std::vector<std::string> texts;   // in the status line
        std::vector<std::string> passed;  // the reasons of the passed candidates, in 2θ
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"kaolinite's 3.58 Å in the tolerance of order 3",
         10.0,
         14.2,
         3,
         20.0,
         30.0,
         {{24.85, 2000.0, 0.25}},
         false,
         PeakStatus::kNotFound,
         none,
         {"not found, passed over 24.8", " °2θ: kaolinite 3.58 Å"},
         {"kaolinite 3.58 Å"}},
        {"the same when the user lets orders take such peaks",
         10.0,
         14.2,
         3,
         20.0,
         30.0,
         {{24.85, 2000.0, 0.25}},
         true,
         PeakStatus::kFitted,
         24.85,
         {"fitted, at another phase's line: kaolinite 3.58 Å"},
         {}},
        {"chlorite's 14.2 Å alone, clearly inside order 1's interval",
         17.0,
         10.0,
         1,
         3.0,
         12.0,
         {{6.22, 3000.0, 0.6}},
         false,
         PeakStatus::kFitted,
         6.22,
         {"at another phase's line: chlorite 14.2 Å", "the only peak clearly inside the interval"},
         {}},
        {"the order's own peak beside a stronger chlorite 001",
         17.0,
         10.0,
         1,
         3.0,
         12.0,
         {{6.22, 4000.0, 0.3}, {7.3, 1000.0, 0.7}},
         false,
         PeakStatus::kFitted,
         7.3,
         {"passed over 6.2", " °2θ: chlorite 14.2 Å"},
         {"chlorite 14.2 Å"}},
        {"a weaker peak in the interval",
         17.0,
         10.0,
         1,
         3.0,
         12.0,
         {{5.8, 2000.0, 0.5}, {7.5, 500.0, 0.5}},
         false,
         PeakStatus::kFitted,
         5.8,
         {"fitted"},
         {"weaker than the peak at "}},
    };
    for (const Row& row : rows) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << row.what << ", seed " << seed);
            test::SyntheticPattern recipe;
            recipe.first = row.first;
            recipe.last = row.last;
            recipe.background = 200.0;
            recipe.slope = -2.0;
            recipe.seed = seed;
            recipe.peaks = row.peaks;
            PeakFitOptions options;
            options.referenceLines = OtherPhaseReflections();
            options.takePhasePeaks = row.takePhasePeaks;
            const PeakFitResult result =
                FitBasalPeaks(test::MakePattern(recipe), row.d1, row.d2, {row.order}, options);
            ASSERT_EQ(result.peaks.size(), 1u);
            const FittedPeak& fit = result.peaks[0];
            const std::string line = PeakStatusLine(fit);
            EXPECT_EQ(fit.status, row.status) << line;
            if (std::isnan(row.position)) {
                EXPECT_TRUE(std::isnan(fit.position));
            } else {
                EXPECT_NEAR(fit.position, row.position, 0.01) << line;
            }
            for (const std::string& text : row.texts) {
                EXPECT_NE(line.find(text), std::string::npos) << line;
            }
            ASSERT_EQ(fit.passedOver.size(), row.passed.size()) << line;
            for (std::size_t k = 0; k < row.passed.size(); ++k) {
                EXPECT_EQ(fit.passedOver[k].reason.rfind(row.passed[k], 0), 0u)
                    << fit.passedOver[k].reason;
            }
        }
    }
}

}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// Counts whose file says Kα2 was stripped hold Kα1 alone: the fit places no
// Kα2 line whatever radiation is named, so the breadths are the Kα1 line's,
// and every fitted row says so.
TEST(BasalPeaksTest, StrippedKalpha2IsFittedAsOneLineAndNoted) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        test::SyntheticPattern recipe;
        recipe.first = 20.0;
        recipe.last = 32.0;
        recipe.doublet = false;
        recipe.seed = seed;
        recipe.peaks = {{26.35, 3000.0, 0.30, 0.5, 0.5}};
        PatternInput pattern = test::MakePattern(recipe);
        pattern.kalpha2Stripped = true;  // the Cu pair stays named
        const PeakFitResult result = FitBasalPeaks(pattern, 17.0, 10.0, {5}, PeakFitOptions{});
        ASSERT_EQ(result.peaks.size(), 1u);
        const FittedPeak& row = result.peaks[0];
        ASSERT_EQ(row.status, PeakStatus::kFitted) << PeakStatusLine(row);
        EXPECT_NE(PeakStatusLine(row).find("Kα1 only (Kα2 stripped in the file)"),
                  std::string::npos);
        EXPECT_NEAR(row.position, 26.35, 0.005);
        // A strong peak's integral breadth within 2 %, as for any clean fit.
        const double truth = test::TrueIntegralBreadth(recipe.peaks[0]);
        EXPECT_NEAR(row.integralBreadth, truth, 0.02 * truth);
    }
}

}  // namespace
}  // namespace lemvo
