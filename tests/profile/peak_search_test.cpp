#include "profile/peak_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "profile/noise_model.h"
#include "tests/profile/synthetic_pattern.h"

namespace lemvo {
namespace {

// The quadratic least-squares weights written out from the normal equations
// of a parabola through 2m + 1 equally spaced points, for comparison with the
// sliding sums.
std::vector<double> DirectSmoothing(const std::vector<double>& y, std::size_t m) {
    std::vector<double> out = y;
    const double mm = static_cast<double>(m);
    double s2 = 0.0, s4 = 0.0;
    for (double k = -mm; k <= mm; k += 1.0) {
        s2 += k * k;
        s4 += k * k * k * k;
    }
    const double s0 = 2.0 * mm + 1.0;
    for (std::size_t i = m; i + m < y.size(); ++i) {
        // a + c·k² fitted to the window; the value at k = 0 is a.
        double t0 = 0.0, t2 = 0.0;
        for (std::size_t j = i - m; j <= i + m; ++j) {
            const double k = static_cast<double>(j) - static_cast<double>(i);
            t0 += y[j];
            t2 += k * k * y[j];
        }
        out[i] = (s4 * t0 - s2 * t2) / (s0 * s4 - s2 * s2);
    }
    return out;
}

TEST(SmoothCountsTest, WideWindowsMatchTheLeastSquaresParabola) {
    test::PoissonSource source(7);
    std::vector<double> counts;
    for (int i = 0; i < 20000; ++i) {
        counts.push_back(source.Draw(300.0 + 200.0 * std::sin(i * 0.001)));
    }
    for (const std::size_t m : {4u, 25u, 300u}) {
        SCOPED_TRACE(m);
        const std::vector<double> fast = SmoothCounts(counts, m);
        const std::vector<double> direct = DirectSmoothing(counts, m);
        ASSERT_EQ(fast.size(), counts.size());
        // Past several re-summations of the sliding sums.
        for (std::size_t i = m; i + m < counts.size(); ++i) {
            ASSERT_NEAR(fast[i], direct[i], 1e-9 * direct[i]) << i;
        }
        // Near the ends the window shrinks but stays a least-squares one: a
        // parabola comes through unchanged everywhere but the three end points.
        std::vector<double> parabola(3000);
        for (std::size_t i = 0; i < parabola.size(); ++i) {
            const double u = static_cast<double>(i) - 1400.0;
            parabola[i] = 50.0 + 0.3 * u + 0.002 * u * u;
        }
        const std::vector<double> kept = SmoothCounts(parabola, m);
        for (std::size_t i = 0; i < parabola.size(); ++i) {
            ASSERT_NEAR(kept[i], parabola[i], 1e-8 * parabola[i]) << i;
        }
    }
    // The default is the 7-point filter, the same at any step coarser than
    // the smoothing span allows.
    EXPECT_EQ(SmoothingHalfWidth(0.02), 3u);
    EXPECT_EQ(SmoothingHalfWidth(0.01), 3u);
    EXPECT_EQ(SmoothingHalfWidth(0.001), 30u);
    EXPECT_EQ(SmoothingHalfWidth(0.0001), 300u);
}

struct StepCase {
    double step;
    double first;
    double last;
};

// From 0.05 ° to 0.0001 °: the finer the step, the more points and so the more
// noise maxima; none of them may count as a peak, while a clear reflection is
// found once, at its place, at every step.
const StepCase kSteps[] = {
    {0.05, 2.0, 60.0},  {0.02, 2.0, 60.0},   {0.005, 2.0, 60.0},
    {0.001, 2.0, 60.0}, {0.0003, 2.0, 60.0}, {0.0001, 10.0, 50.0},
};

TEST(PeakSearchTest, NoiseAloneGivesNoPeakAtAnyStep) {
    for (const StepCase& c : kSteps) {
        for (const double background : {4.0, 400.0}) {
            for (std::uint64_t seed = 1; seed <= 2; ++seed) {
                test::SyntheticPattern flat;
                flat.first = c.first;
                flat.last = c.last;
                flat.step = c.step;
                flat.background = background;
                flat.slope = -background / 200.0;
                flat.seed = seed;
                const PatternInput pattern = test::MakePattern(flat);
                const PeakSearch search = FindPeakCandidates(pattern, 5.0);
                EXPECT_TRUE(search.candidates.empty())
                    << "step " << c.step << " background " << background << " seed " << seed << ": "
                    << search.candidates.size() << " candidates, the first at "
                    << search.candidates.front().position << " FWHM "
                    << search.candidates.front().fwhm;
            }
        }
    }
}

TEST(PeakSearchTest, AClearPeakIsFoundOnceAtEveryStep) {
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        test::SyntheticPattern recipe;
        recipe.first = 20.0;
        recipe.last = 32.0;
        recipe.step = c.step;
        recipe.background = 200.0;
        recipe.slope = -2.0;
        // About 10 σ above its background at a single point.
        recipe.peaks = {{26.0, 140.0, 0.35, 0.5, 0.5}};
        recipe.seed = 3;
        const PeakSearch search = FindPeakCandidates(test::MakePattern(recipe), 5.0);
        ASSERT_EQ(search.candidates.size(), 1u);
        const PeakCandidate& found = search.candidates[0];
        EXPECT_NEAR(found.position, 26.02, 0.06);
        // The maximum of Kα1 and the Kα2 it overlaps, at half prominence.
        EXPECT_GT(found.fwhm, 0.3);
        EXPECT_LT(found.fwhm, 0.6);
        EXPECT_NEAR(search.noise.scale, 1.0, 0.05);
    }
}

}  // namespace
}  // namespace lemvo
