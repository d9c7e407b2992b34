/*
 * Builds a synthetic pattern of eight peaks on a sloping, rising background, with the number of
 * points set by the caller. The range, peaks and seed stay fixed, so a larger size means a finer
 * step over the same peaks, which lets timings at different sizes be compared.
 */
#include "bench/bench_profile_sample.h"

#include <array>

#include "tests/profile/synthetic_pattern.h"

namespace lemvo::bench {

PatternInput MakeSampleAtPoints(std::size_t points) {
    struct Order {
        double position, height, fwhm;
    };
    static constexpr std::array<Order, 8> kOrders{{{6.285882, 6000, 0.806985},
                                                   {9.929790, 900, 0.500705},
                                                   {16.254552, 1500, 0.581402},
                                                   {19.935137, 400, 0.740208},
                                                   {26.349039, 2200, 0.354689},
                                                   {32.848212, 350, 0.920050},
                                                   {36.656826, 300, 0.444647},
                                                   {43.343723, 250, 0.701914}}};
    test::SyntheticPattern recipe;
    recipe.first = 2.0;
    recipe.last = 60.0;
    // Both ends count as points, hence points - 1 intervals: 5,000 points give 58 / 4999, about
    // 0.0116°. At least two points are needed.
    recipe.step = (recipe.last - recipe.first) / static_cast<double>(points - 1);
    recipe.background = 420.0 - 4.0 * recipe.first;
    recipe.slope = -4.0;
    recipe.rise = 900.0;
    recipe.riseLength = 2.5;
    recipe.seed = 20260101;
    for (const Order& order : kOrders) {
        recipe.peaks.push_back({order.position, order.height, order.fwhm, 0.5, 0.5});
    }
    return test::MakePattern(recipe);
}

}  // namespace lemvo::bench
