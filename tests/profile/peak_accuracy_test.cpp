#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "profile/basal_peaks.h"
#include "tests/profile/synthetic_pattern.h"

namespace lemvo {
namespace {

struct AccuracyCase {
    const char* name;
    test::TruePeak peak;
    double background;  // at the peak
    double slope;       // counts per °2θ
    double step;
    double rise;               // counts of a low-angle rise at the peak, decaying over 3°
    double positionTolerance;  // °2θ
    double breadthTolerance;   // relative
};

// Known truths against the fit, over several noise draws each: the limits a
// breadth-Q analysis needs, strong peaks to 0.005 °2θ and 2 % in integral
// breadth, peaks of 200 counts to 0.02 °2θ and 8 %.
// clang-format off
const AccuracyCase kAccuracyCases[] = {
    // name                              position height  FWHM  η    asym.  bg.   slope  step  rise    ±2θ    ±β
    {"strong mostly Gaussian, low angle", {8.84,  5000.0, 0.50, 0.3, 0.5}, 300.0, -20.0, 0.02, 0.0,    0.005, 0.02},
    {"strong mostly Lorentzian",          {26.60, 2000.0, 0.25, 0.7, 0.5}, 100.0, -2.0,  0.01, 0.0,    0.005, 0.02},
    {"strong, Kα2 half resolved",         {45.30, 3000.0, 0.30, 0.5, 0.5}, 60.0,  -1.0,  0.01, 0.0,    0.005, 0.02},
    {"strong and broad, coarse steps",    {17.70, 2500.0, 0.90, 0.5, 0.5}, 150.0, -4.0,  0.04, 0.0,    0.005, 0.02},
    {"strong on a low-angle rise",        {6.20,  3000.0, 0.60, 0.5, 0.5}, 200.0, -5.0,  0.02, 1000.0, 0.005, 0.02},
    {"weak",                              {17.70, 200.0,  0.50, 0.5, 0.5}, 60.0,  -3.0,  0.02, 0.0,    0.02,  0.08},
    {"weak and narrow",                   {35.10, 200.0,  0.25, 0.4, 0.5}, 30.0,  -1.0,  0.01, 0.0,    0.02,  0.08},
    {"weak and broad",                    {12.40, 200.0,  0.80, 0.6, 0.5}, 80.0,  -5.0,  0.02, 0.0,    0.02,  0.08},
    {"weak on a low-angle rise",          {6.20,  200.0,  0.60, 0.5, 0.5}, 40.0,  -1.0,  0.02, 60.0,   0.02,  0.08},
};
// clang-format on

test::SyntheticPattern Recipe(const AccuracyCase& c, std::uint64_t seed) {
    test::SyntheticPattern recipe;
    recipe.first = c.peak.position - 4.0;
    recipe.last = c.peak.position + 4.0;
    recipe.step = c.step;
    recipe.slope = c.slope;
    recipe.background = c.background - c.slope * (c.peak.position - recipe.first);
    recipe.riseLength = 3.0;
    recipe.rise = c.rise * std::exp((c.peak.position - recipe.first) / recipe.riseLength);
    recipe.peaks = {c.peak};
    recipe.seed = seed;
    return recipe;
}

TEST(PeakAccuracyTest, RecoversKnownPositionsAndBreadths) {
    for (const AccuracyCase& c : kAccuracyCases) {
        const double trueBreadth = test::TrueIntegralBreadth(c.peak);
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            const PatternInput pattern = test::MakePattern(Recipe(c, seed));
            const FittedPeak row = FitPeakInRange(pattern, c.peak.position - 1.0,
                                                  c.peak.position + 1.0, 1, PeakFitOptions{});
            ASSERT_EQ(row.status, PeakStatus::kFitted) << row.reason;
            EXPECT_NEAR(row.position, c.peak.position, c.positionTolerance);
            EXPECT_NEAR(row.integralBreadth / trueBreadth, 1.0, c.breadthTolerance);
            EXPECT_NEAR(row.area / row.height, row.integralBreadth, 1e-12);
            // The truths are symmetric: a split profile would only follow the noise.
            EXPECT_FALSE(row.asymmetric);
            EXPECT_NEAR(row.d, kCopperKalpha1 / (2.0 * std::sin(row.position * M_PI / 360.0)),
                        1e-12);
        }
    }
}

// The errors the fit reports describe its scatter: over many draws the
// deviations from the truth, in units of their σ, spread as a standard normal
// variable does.
TEST(PeakAccuracyTest, ReportedErrorsMatchTheScatter) {
    for (const AccuracyCase& c : {kAccuracyCases[1], kAccuracyCases[5]}) {
        SCOPED_TRACE(c.name);
        const double trueBreadth = test::TrueIntegralBreadth(c.peak);
        double positionSum = 0.0, breadthSum = 0.0, worst = 0.0;
        const int draws = 40;
        for (int seed = 1; seed <= draws; ++seed) {
            const PatternInput pattern = test::MakePattern(Recipe(c, 100 + seed));
            const FittedPeak row = FitPeakInRange(pattern, c.peak.position - 1.0,
                                                  c.peak.position + 1.0, 1, PeakFitOptions{});
            ASSERT_EQ(row.status, PeakStatus::kFitted) << row.reason;
            const double zPosition = (row.position - c.peak.position) / row.sigma.position;
            const double zBreadth = (row.integralBreadth - trueBreadth) / row.sigma.integralBreadth;
            positionSum += zPosition * zPosition;
            breadthSum += zBreadth * zBreadth;
            worst = std::max({worst, std::abs(zPosition), std::abs(zBreadth)});
        }
        EXPECT_NEAR(std::sqrt(positionSum / draws), 1.0, 0.35);
        EXPECT_NEAR(std::sqrt(breadthSum / draws), 1.0, 0.35);
        EXPECT_LT(worst, 4.5);
    }
}

// The same over every case above and over peaks whose η lies at a limit,
// where the fit holds η and takes its σ from the problem without it: the
// deviations in units of σ have an RMS between 0.7 and 1.4.
TEST(PeakAccuracyTest, ErrorsMatchTheScatterInEveryCaseAndAtALimit) {
    std::vector<AccuracyCase> cases(std::begin(kAccuracyCases), std::end(kAccuracyCases));
    // clang-format off
    cases.push_back({"Gaussian",   {17.70, 1000.0, 0.40, 0.0, 0.5}, 100.0, -2.0, 0.02, 0.0, 0.005, 0.02});
    cases.push_back({"Lorentzian", {17.70, 1000.0, 0.40, 1.0, 0.5}, 100.0, -2.0, 0.02, 0.0, 0.005, 0.02});
    // clang-format on
    for (const AccuracyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double trueBreadth = test::TrueIntegralBreadth(c.peak);
        double positionSum = 0.0, breadthSum = 0.0;
        const int draws = 60;
        for (int seed = 1; seed <= draws; ++seed) {
            const PatternInput pattern = test::MakePattern(Recipe(c, 200 + seed));
            const FittedPeak row = FitPeakInRange(pattern, c.peak.position - 1.0,
                                                  c.peak.position + 1.0, 1, PeakFitOptions{});
            ASSERT_EQ(row.status, PeakStatus::kFitted) << row.reason;
            const double zPosition = (row.position - c.peak.position) / row.sigma.position;
            const double zBreadth = (row.integralBreadth - trueBreadth) / row.sigma.integralBreadth;
            positionSum += zPosition * zPosition;
            breadthSum += zBreadth * zBreadth;
        }
        const double positionRms = std::sqrt(positionSum / draws);
        const double breadthRms = std::sqrt(breadthSum / draws);
        EXPECT_GE(positionRms, 0.7);
        EXPECT_LE(positionRms, 1.4);
        EXPECT_GE(breadthRms, 0.7);
        EXPECT_LE(breadthRms, 1.4);
    }
}

}  // namespace
}  // namespace lemvo
