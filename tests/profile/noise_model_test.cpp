#include "profile/noise_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace lemvo {
namespace {

// The scale as its definition gives it: the median absolute deviation of the
// second differences over their Poisson σ, all of them held and sorted in
// place (with the mean deviation where the median deviation is 0).
double HeldScale(const std::vector<double>& counts, const std::vector<double>& smoothed,
                 double floor) {
    std::vector<double> z;
    for (std::size_t i = 1; i + 1 < counts.size(); ++i) {
        z.push_back((counts[i - 1] - 2.0 * counts[i] + counts[i + 1]) /
                    std::sqrt(6.0 * std::max(smoothed[i], floor)));
    }
    const auto middle = z.begin() + static_cast<std::ptrdiff_t>(z.size() / 2);
    std::nth_element(z.begin(), middle, z.end());
    const double median = *middle;
    for (double& v : z) {
        v = std::abs(v - median);
    }
    std::nth_element(z.begin(), middle, z.end());
    double mad = *middle / 0.6744897501960817;
    if (mad == 0.0) {
        double sum = 0.0;
        for (const double v : z) {
            sum += v;
        }
        mad = sum / static_cast<double>(z.size()) * 1.2533141373155003;
    }
    return mad;
}

// Patterns of 2^17 points and more find the median without holding every
// difference; the model is bit for bit the one the held differences give, for
// counts, for scaled counts, and for counts so few that the median deviation
// is 0.
TEST(NoiseModelTest, LargePatternsGetTheHeldMedianExactly) {
    struct Case {
        const char* what;
        double level;  // mean counts
        double scale;  // counts per value
    };
    const Case cases[] = {{"counts", 400.0, 1.0},
                          {"counts per second", 400.0, 0.01},
                          {"a few counts", 0.02, 1.0},
                          {"an odd count", 50.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937_64 random(17);
        std::poisson_distribution<int> poisson(c.level);
        const std::size_t n = (std::size_t{1} << 17) + (c.level == 50.0 ? 3 : 0);
        std::vector<double> counts(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double peak =
                300.0 * std::exp(-std::pow((static_cast<double>(i) - 6e4) / 2e3, 2));
            counts[i] = (poisson(random) + std::round(peak)) * c.scale;
        }
        const std::vector<double> smoothed = SmoothCounts(counts, 30);
        const NoiseModel model = EstimateNoise(counts, smoothed);
        double top = 0.0;
        for (const double y : counts) {
            top = std::max(top, y);
        }
        const double first = HeldScale(counts, smoothed, top * 1e-12);
        const double floor = std::max(first * first, top * 1e-12);
        EXPECT_EQ(model.floor, floor);
        EXPECT_EQ(model.scale, HeldScale(counts, smoothed, floor));
        EXPECT_GT(model.scale, 0.0);
    }
}

}  // namespace
}  // namespace lemvo
