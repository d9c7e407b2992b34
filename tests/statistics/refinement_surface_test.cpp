/*
 * Compares the grid of R values over pairs of d-spacings with the search that RefineDSpacings runs
 * from the same start. The best pair and the number of improvements must equal the search's, and
 * sampled grid points must equal a direct RecomputeFit at their coordinates. Pairs that are
 * refused must leave an empty surface.
 */
#include "statistics/refinement_surface.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/order_q.h"
#include "model/refinement.h"
#include "worked_example.h"

namespace lemvo {
namespace {

TEST(RefinementSurface, EqualsWhatTheSearchRatesAtEveryPoint) {
    for (auto orders : {std::initializer_list<int>{1, 2, 3, 4, 5, 6, 7, 8}, {2, 5}}) {
        const PeakSet peaks = test::WorkedPeaks(orders);
        const RefinementSurface surface = ComputeRefinementSurface(test::kWorkedPair, peaks);
        ASSERT_FALSE(surface.refused);
        EXPECT_EQ(surface.d1.size(), 48u);
        EXPECT_EQ(surface.d2.size(), 34u);
        ASSERT_EQ(surface.R.size(), 48u * 34u);

        DSpacingPair pair = test::kWorkedPair;
        OrderQTable table;
        BreadthQFit fit;
        // The table and fit must be filled for the starting pair before the search takes them
        // over.
        RecomputeFit(pair, peaks, table, fit);
        auto log = std::make_unique<RefinementLog>();
        RefineDSpacings(pair, peaks, table, fit, *log);
        EXPECT_EQ(surface.best.D1, pair.D1);
        EXPECT_EQ(surface.best.D2, pair.D2);
        EXPECT_EQ(static_cast<std::int32_t>(surface.improvements.size()), log->improvements);

        // A point's R is the fit at its coordinates, bit for bit.
        for (std::size_t i : {std::size_t{0}, std::size_t{17}, std::size_t{47}}) {
            // First, inner and last indices along each axis, so an offset or swapped axis would
            // show.
            for (std::size_t j : {std::size_t{0}, std::size_t{20}, std::size_t{33}}) {
                RecomputeFit(DSpacingPair{surface.d1[i], surface.d2[j]}, peaks, table, fit);
                // NaN equals nothing, itself included, so undefined points are matched separately.
                EXPECT_EQ(std::isnan(surface.At(i, j)), std::isnan(fit.R));
                if (!std::isnan(fit.R)) {
                    EXPECT_EQ(surface.At(i, j), fit.R);
                }
            }
        }
        // The first d1 lies one thirtieth below the start, at about 13.727.
        EXPECT_FLOAT_EQ(surface.d1.front(), 14.2f - 14.2f / 30);
    }
}

TEST(RefinementSurface, RefusesWhatTheSearchRefuses) {
    const PeakSet peaks = test::WorkedPeaksAllOrders();
    for (DSpacingPair pair : {DSpacingPair{0.0f, 10.0f}, DSpacingPair{14.2f, 150.0f}}) {
        const RefinementSurface surface = ComputeRefinementSurface(pair, peaks);
        EXPECT_TRUE(surface.refused);
        EXPECT_TRUE(surface.R.empty());
    }
}

}  // namespace
}  // namespace lemvo
