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

// A case whose pattern is made over its own range: the peak near one end,
// the background a line with an optional low-angle rise from the start.
struct RangeCase {
    const char* name;
    double first, last, step;
    test::TruePeak peak;
    double background;  // at `first`
    double slope;       // counts per °2θ
    double rise;        // counts of the rise at `first`
    double riseLength;  // °2θ
};

test::SyntheticPattern RangeRecipe(const RangeCase& c, std::uint64_t seed) {
    test::SyntheticPattern recipe;
    recipe.first = c.first;
    recipe.last = c.last;
    recipe.step = c.step;
    recipe.background = c.background;
    recipe.slope = c.slope;
    recipe.rise = c.rise;
    recipe.riseLength = c.riseLength;
    recipe.peaks = {c.peak};
    recipe.seed = seed;
    return recipe;
}

// The counts of the recipe's background alone, from its definition.
double TrueBackground(const test::SyntheticPattern& recipe, double twoTheta) {
    return recipe.background + recipe.slope * (twoTheta - recipe.first) +
           recipe.rise * std::exp(-(twoTheta - recipe.first) / recipe.riseLength);
}

// Broad reflections (FWHM 1°) on a steep low-angle rise that the pattern's
// start cuts, so that no window sees the background on both sides: over
// many draws each position is within 0.01° or 3σ of the truth, each integral
// breadth within 3σ and 10 %, the background under the peak within a tenth
// of its height, and the deviations in units of σ have an RMS between 0.7 and
// 1.4. The last two peaks lie so near the start, under a rise of 10,000
// counts, that the rise climbs above their maximum within half a FWHM of it
// and leaves only a high valley on that side.
TEST(PeakAccuracyTest, BroadPeaksOnALowAngleRiseCutByThePatternsStart) {
    // clang-format off
    const RangeCase cases[] = {
        // name                        first last  step   position height FWHM  η     bg.    slope rise    length
        {"twice the peak at the start", 3.0, 14.0, 0.02, {5.0, 1000.0, 1.0, 0.5}, 100.0, -2.0, 3000.0,  1.0},
        {"four times, steep",           2.0, 14.0, 0.02, {4.0, 2000.0, 1.0, 0.6}, 150.0, -3.0, 8000.0,  1.5},
        {"mostly Gaussian, slow rise",  3.0, 14.0, 0.02, {5.0, 1000.0, 1.0, 0.3}, 100.0, -2.0, 2000.0,  2.0},
        {"mostly Lorentzian",           2.5, 15.0, 0.02, {6.0, 1500.0, 1.0, 0.7}, 120.0, -2.0, 6000.0,  1.2},
        {"1.2 FWHM from the start",     3.0, 14.0, 0.02, {4.2, 3000.0, 1.0, 0.5}, 150.0, -3.0, 10000.0, 0.8},
        {"the same, steeper",           3.0, 14.0, 0.02, {4.2, 3000.0, 1.0, 0.5}, 150.0, -3.0, 10000.0, 0.7},
    };
    // clang-format on
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double trueBreadth = test::TrueIntegralBreadth(c.peak);
        double positionSum = 0.0, breadthSum = 0.0;
        const int draws = 24;
        for (int seed = 1; seed <= draws; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed);
            const test::SyntheticPattern recipe = RangeRecipe(c, 300 + seed);
            const FittedPeak row = FitPeakInRange(test::MakePattern(recipe), c.peak.position - 1.0,
                                                  c.peak.position + 1.0, 1, PeakFitOptions{});
            ASSERT_EQ(row.status, PeakStatus::kFitted) << PeakStatusLine(row);
            const double positionError = row.position - c.peak.position;
            const double breadthError = row.integralBreadth - trueBreadth;
            EXPECT_TRUE(std::abs(positionError) <= 0.01 ||
                        std::abs(positionError) <= 3.0 * row.sigma.position)
                << positionError << " ± " << row.sigma.position;
            EXPECT_LE(std::abs(breadthError), 3.0 * row.sigma.integralBreadth);
            EXPECT_LE(std::abs(breadthError), 0.10 * trueBreadth);
            // The fitted background follows the rise under the peak, where
            // the rise is as high as the peak, to a tenth of its height.
            EXPECT_NEAR(EvaluateBackground(row.group, c.peak.position),
                        TrueBackground(recipe, c.peak.position), 0.1 * c.peak.height);
            positionSum += std::pow(positionError / row.sigma.position, 2);
            breadthSum += std::pow(breadthError / row.sigma.integralBreadth, 2);
        }
        const double positionRms = std::sqrt(positionSum / draws);
        const double breadthRms = std::sqrt(breadthSum / draws);
        EXPECT_GE(positionRms, 0.7);
        EXPECT_LE(positionRms, 1.4);
        EXPECT_GE(breadthRms, 0.7);
        EXPECT_LE(breadthRms, 1.4);
    }
}

// Peaks 0.15° inside either end of the pattern: the fit sees the background
// on one side only, yet each position is within 0.01° of the truth and each
// integral breadth within 8 %, and the row says the peak is at the edge.
// Where too few counts leave the cut peak's breadth less sure than that (a
// peak of 300 counts), the edge note is what the row must say.
TEST(PeakAccuracyTest, PeaksAtThePatternsEdge) {
    struct EdgeCase {
        RangeCase pattern;
        double breadthTolerance;  // relative
    };
    // clang-format off
    const EdgeCase cases[] = {
        // name                              first last  step    position height FWHM η     bg.   slope rise  length   ±β
        {{"low end",                         5.0, 20.0, 0.02, {5.15,  1000.0, 0.5, 0.5}, 100.0, -2.0, 0.0, 1.0}, 0.08},
        {{"high end",                        5.0, 20.0, 0.02, {19.85, 1000.0, 0.5, 0.5}, 100.0, -2.0, 0.0, 1.0}, 0.08},
        {{"low end, narrow, Lorentzian",     5.0, 20.0, 0.02, {5.15,  1000.0, 0.3, 0.8}, 100.0, -2.0, 0.0, 1.0}, 0.08},
        {{"high end, narrow, Lorentzian",    5.0, 20.0, 0.02, {19.85, 1000.0, 0.3, 0.8}, 100.0, -2.0, 0.0, 1.0}, 0.08},
        {{"high end, Kα2 beside the end",   20.0, 40.0, 0.01, {39.85,  500.0, 0.2, 0.5},  60.0, -1.0, 0.0, 1.0}, 0.08},
        {{"high end, 500 counts",           10.0, 30.0, 0.02, {29.85,  500.0, 0.3, 0.5},  60.0, -1.0, 0.0, 1.0}, 0.08},
        {{"high end, 300 counts",            5.0, 20.0, 0.02, {19.85,  300.0, 0.5, 0.5}, 100.0, -2.0, 0.0, 1.0}, 0.20},
    };
    // clang-format on
    for (const EdgeCase& e : cases) {
        const RangeCase& c = e.pattern;
        SCOPED_TRACE(c.name);
        const double trueBreadth = test::TrueIntegralBreadth(c.peak);
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed);
            const FittedPeak row =
                FitPeakInRange(test::MakePattern(RangeRecipe(c, 400 + seed)), c.peak.position - 1.0,
                               c.peak.position + 1.0, 1, PeakFitOptions{});
            ASSERT_EQ(row.status, PeakStatus::kFitted) << PeakStatusLine(row);
            EXPECT_NE(PeakStatusLine(row).find("at the pattern's edge (less reliable)"),
                      std::string::npos);
            EXPECT_NEAR(row.position, c.peak.position, e.breadthTolerance > 0.08 ? 0.02 : 0.01);
            EXPECT_NEAR(row.integralBreadth / trueBreadth, 1.0, e.breadthTolerance);
        }
    }
}

// The same reflections measured at a fine step, where a fit window holds
// many more points than its peaks need (and the model is chosen on the
// window's points summed in bins), and at a coarse step, where it is chosen
// on the points: the rows agree in status and split profile, their positions
// and breadths within their σ, and the fine step's are within its own σ of
// the truth. Without noise the two steps' rows both give the truth.
TEST(PeakAccuracyTest, AFineStepGivesTheRowsOfACoarseOne) {
    struct StepCase {
        RangeCase pattern;
        double fineStep;
    };
    // clang-format off
    const StepCase cases[] = {
        // name                         first last  step   position height FWHM  η     asym.   bg.   slope rise    length  fine step
        {{"strong on a slope",          14.0, 22.0, 0.02, {17.70, 2000.0, 0.50, 0.5, 0.5},  150.0, -4.0, 0.0,    1.0}, 0.0004},
        {{"asymmetric",                  5.0, 13.0, 0.02, {8.84,  5000.0, 0.60, 0.4, 0.35}, 300.0, -8.0, 0.0,    1.0}, 0.0004},
        {{"on a low-angle rise",         3.0, 11.0, 0.02, {6.20,  3000.0, 0.60, 0.5, 0.5},  200.0, -5.0, 2000.0, 2.0}, 0.0004},
        {{"weak and narrow",            32.0, 38.0, 0.01, {35.10, 200.0,  0.25, 0.4, 0.5},  30.0,  -1.0, 0.0,    1.0}, 0.0002},
    };
    // clang-format on
    for (const StepCase& s : cases) {
        const RangeCase& c = s.pattern;
        SCOPED_TRACE(c.name);
        const double trueBreadth = test::TrueIntegralBreadth(c.peak);
        for (std::uint64_t seed : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed);
            test::SyntheticPattern recipe = RangeRecipe(c, 500 + seed);
            recipe.seed = seed == 0 ? 0 : 500 + seed;
            const FittedPeak coarse =
                FitPeakInRange(test::MakePattern(recipe), c.peak.position - 1.0,
                               c.peak.position + 1.0, 1, PeakFitOptions{});
            recipe.step = s.fineStep;
            const FittedPeak fine = FitPeakInRange(test::MakePattern(recipe), c.peak.position - 1.0,
                                                   c.peak.position + 1.0, 1, PeakFitOptions{});
            ASSERT_EQ(coarse.status, PeakStatus::kFitted) << PeakStatusLine(coarse);
            ASSERT_EQ(fine.status, PeakStatus::kFitted) << PeakStatusLine(fine);
            EXPECT_EQ(fine.asymmetric, coarse.asymmetric);
            EXPECT_EQ(fine.asymmetric, c.peak.asymmetry != 0.5);
            if (seed == 0) {
                EXPECT_NEAR(fine.position, c.peak.position, 1e-4);
                EXPECT_NEAR(fine.integralBreadth / trueBreadth, 1.0, 1e-3);
                continue;
            }
            const double positionSigma = std::hypot(fine.sigma.position, coarse.sigma.position);
            const double breadthSigma =
                std::hypot(fine.sigma.integralBreadth, coarse.sigma.integralBreadth);
            EXPECT_LE(std::abs(fine.position - coarse.position), 3.0 * positionSigma);
            EXPECT_LE(std::abs(fine.integralBreadth - coarse.integralBreadth), 3.0 * breadthSigma);
            if (!fine.asymmetric) {
                // A split profile's maximum is no Kα1 position of a symmetric truth.
                EXPECT_LE(std::abs(fine.position - c.peak.position), 4.0 * fine.sigma.position);
                EXPECT_LE(std::abs(fine.integralBreadth - trueBreadth),
                          4.0 * fine.sigma.integralBreadth);
            }
        }
    }
}

}  // namespace
}  // namespace lemvo
