#include "statistics/order_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/breadth_q_fit.h"
#include "worked_example.h"

namespace lemvo {
namespace {

TEST(OrderTable, DSpacingIsBraggsLaw) {
    struct Case {
        double position, wavelength, d;
    };
    const Case cases[] = {
        {60.0, 1.5, 1.5},  // sin 30° = 1/2
        {180.0, 1.5, 0.75},
        {6.22, 1.541838, 1.541838 / (2 * std::sin(3.11 * 3.141592653589793 / 180))},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(DSpacingAt(c.position, c.wavelength), c.d, 1e-12 * c.d);
    }
    for (double bad : {0.0, -5.0, 360.0, std::nan("")}) {
        EXPECT_TRUE(std::isnan(DSpacingAt(bad, 1.5))) << bad;
    }
}

TEST(OrderTable, RowsHoldTheFitsPointsAndTheirResiduals) {
    PeakSet peaks = test::WorkedPeaks({1, 2, 4, 5, 6, 8});
    peaks.position[Order(7)] = 0.0f;  // order 7 without a position: nothing to place
    peaks.breadth[Order(7)] = 0.0f;
    BreadthQFit fit;
    OrderQTable table;
    RecomputeFit(test::kWorkedPair, peaks, table, fit);
    const LineStatistics s = ComputeFitStatistics(fit, 1.541838);
    const OrderTable rows = BuildOrderTable(peaks, table, s);

    int k = 0;
    double residualSum = 0.0;
    for (int l = 1; l <= 8; ++l) {
        SCOPED_TRACE(l);
        const OrderRow& row = rows[Order(l)];
        EXPECT_EQ(row.order, l);
        EXPECT_EQ(row.used, peaks.selected[Order(l)] == 1);
        EXPECT_EQ(row.q, table.Q[Order(l)]);
        if (row.used) {
            ++k;
            EXPECT_EQ(row.x, fit.x[static_cast<std::size_t>(k)]);
            residualSum += row.residual;
        }
        if (l == 7) {
            EXPECT_TRUE(std::isnan(row.x) && std::isnan(row.residual) && std::isnan(row.d));
        } else {
            EXPECT_NEAR(row.residual, row.q - (s.slope * row.x + s.intercept), 1e-15);
        }
    }
    // Least-squares residuals of a line with an intercept sum to zero.
    EXPECT_NEAR(residualSum, 0.0, 1e-12);
    // Order 3 is switched off but measured: it is placed against the line.
    EXPECT_FALSE(rows[Order(3)].used);
    EXPECT_TRUE(std::isfinite(rows[Order(3)].residual));
    // The worked example is a 14.2 Å mineral: order 1 at 6.22° is d ≈ 14.2 Å.
    EXPECT_NEAR(rows[Order(1)].d, 14.2, 0.05);
}

}  // namespace
}  // namespace lemvo
