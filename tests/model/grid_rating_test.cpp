#include "model/grid_rating.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/instruction_set.h"
#include "model/order_tables.h"

namespace lemvo {
namespace {

// A grid and fit inputs for the raters; the vectors own the coordinates.
struct Grid {
    GridRatingInput in;
    std::vector<float> rows;
    std::vector<float> columns;
};

// Every point of the grid rated on `set` and one point at a time: R bit for
// bit, and the mask of the points at or above `best`, for each best given.
void ExpectSameRatings(InstructionSet set, Grid& grid, const std::vector<float>& bests) {
    grid.in.rows = grid.rows.data();
    grid.in.rowCount = static_cast<int>(grid.rows.size());
    grid.in.columns = grid.columns.data();
    grid.in.columnCount = static_cast<int>(grid.columns.size());
    const int total = grid.in.rowCount * grid.in.columnCount;
    for (float best : bests) {
        for (int first = 0; first < total; first += kGridBlock) {
            float expected[kGridBlock];
            float rated[kGridBlock];
            const int valid = std::min(kGridBlock, total - first);
            const std::uint64_t validMask =
                valid == kGridBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << valid) - 1;
            const std::uint64_t expectedMask =
                RateGridBlockScalar(grid.in, first, best, expected) & validMask;
            const std::uint64_t mask = GridRaterFor(set)(grid.in, first, best, rated) & validMask;
            ASSERT_EQ(mask, expectedMask) << "block from " << first << ", best " << best;
            for (int p = 0; p < valid; ++p) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(rated[p]),
                          std::bit_cast<std::uint32_t>(expected[p]))
                    << "point " << first + p << ": " << rated[p] << " against " << expected[p];
            }
        }
    }
}

// Fit inputs from points at the given x: the same steps as the refinement's.
GridRatingInput FitInputs(const std::vector<int>& orders, const std::vector<float>& x) {
    GridRatingInput in;
    in.count = static_cast<int>(orders.size());
    in.n = static_cast<float>(in.count);
    float sx = 0.0f;
    for (float value : x) {
        sx = static_cast<float>(sx + static_cast<double>(value));
    }
    const float xMean = static_cast<float>(sx / in.n);
    float sxx = 0.0f;
    for (int k = 0; k < in.count; ++k) {
        in.order[k] = orders[k];
        in.dx[k] = static_cast<double>(x[k]) - xMean;
        sxx = static_cast<float>(sxx + in.dx[k] * in.dx[k]);
    }
    in.vx = sxx / (in.n - 1.0);
    return in;
}

class GridRatingTest : public ::testing::TestWithParam<InstructionSet> {
  protected:
    void SetUp() override {
        if (!InstructionSetAvailable(GetParam())) {
            GTEST_SKIP() << InstructionSetName(GetParam()) << " is not available on this processor";
        }
    }
};

// Random grids whose ratios stay below 4096 (the vector rating's condition),
// of every width, so that chunks start anywhere in a row, span rows and end
// past the grid; random selections of 2 to 8 orders with random x.
TEST_P(GridRatingTest, MatchesOnePointAtATimeOnGeneratedGrids) {
    std::mt19937 random(1224);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        Grid grid;
        const int count = 2 + static_cast<int>(random() % 7);
        std::vector<int> orders;
        std::vector<float> x;
        for (int l = 1; l <= kOrderCount && static_cast<int>(orders.size()) < count; ++l) {
            if (random() % 2 == 0 || kOrderCount - l < count - static_cast<int>(orders.size())) {
                orders.push_back(l);
                x.push_back(0.02f * unit(random));
            }
        }
        grid.in = FitInputs(orders, x);
        const float d1 = 0.001f + 30.0f * unit(random);
        const float largestRatio = i % 4 == 0 ? 4095.0f : 5.0f * unit(random);
        const int rows = 1 + static_cast<int>(random() % 7);
        const int columns = 1 + static_cast<int>(random() % 90);
        for (int j = 0; j < rows; ++j) {
            grid.rows.push_back(d1 + 0.02f * static_cast<float>(j));
        }
        for (int j = 0; j < columns; ++j) {
            grid.columns.push_back(d1 * largestRatio * unit(random));
        }
        SCOPED_TRACE(::testing::Message() << "case " << i);
        ExpectSameRatings(GetParam(), grid, {-1.0f, 0.5f, 0.99f});
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Ratios where each step's rounding decides: Q values exactly at the fold
// (0.5), integer multiples (Q = 0.0005 everywhere, no correlation), a
// fraction just below 1 that rounds to 1, the largest ratio the vector
// rating takes, tiny ratios, and equal Q values whose mean is not one of them.
TEST_P(GridRatingTest, MatchesAtTheRoundingEdges) {
    const std::vector<int> allOrders = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<float> x = {0.0070f, 0.0071f, 0.0074f, 0.0072f,
                                  0.0080f, 0.0078f, 0.0083f, 0.0087f};
    Grid grid;
    grid.in = FitInputs(allOrders, x);
    grid.rows = {10.0f, 1.0f, 3.0f};
    grid.columns = {15.0f,
                    10.0f,
                    20.0f,
                    5.0f,
                    std::nextafter(10.0f, 0.0f),
                    std::nextafter(10.0f, 20.0f),
                    4095.0f,
                    1.0e-30f,
                    1.0e-38f,
                    1.0f};
    ExpectSameRatings(GetParam(), grid, {-1.0f, 0.0f, 1.0f});
    Grid tiny;
    tiny.in = grid.in;
    tiny.rows = {1.0e-30f, 1.0e-38f};
    tiny.columns = {1.0e-30f, 2.0e-30f, 1.0e-38f, 1.0e-40f};
    ExpectSameRatings(GetParam(), tiny, {-1.0f, 0.0f});

    // Seven points at one order, all with the Q of 1/3: equal Q values whose
    // rounded mean differs from them, which must still give no correlation.
    Grid equal;
    equal.in =
        FitInputs({1, 1, 1, 1, 1, 1, 1}, {0.001f, 0.002f, 0.003f, 0.004f, 0.005f, 0.006f, 0.007f});
    equal.rows = {3.0f};
    equal.columns = {1.0f, 1.0f};
    ExpectSameRatings(GetParam(), equal, {-1.0f});
    float r[kGridBlock];
    RateGridBlockScalar(equal.in, 0, -1.0f, r);
    EXPECT_TRUE(std::isnan(r[0]));
}

INSTANTIATE_TEST_SUITE_P(Sets, GridRatingTest,
                         ::testing::Values(InstructionSet::kSse2, InstructionSet::kAvx2,
                                           InstructionSet::kAvx512),
                         [](const ::testing::TestParamInfo<InstructionSet>& info) {
                             std::string name(InstructionSetName(info.param));
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace lemvo
