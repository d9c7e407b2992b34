#include <cmath>

#include "model/float_store.h"
#include "model/grid_rating.h"
#include "model/order_q.h"

namespace lemvo {

namespace {

// Grid points whose R is computed side by side: their steps are independent,
// so the processor overlaps the long chains of 32-bit roundings.
constexpr int kBatch = 8;

// R of kBatch grid points, each equal to what RecomputeFit leaves in R there.
void RateBatch(const GridRatingInput& in, const float* d1, const float* d2, float* r) {
    float ratio[kBatch];
    for (int p = 0; p < kBatch; ++p) {
        ratio[p] = OrderRatio(d1[p], d2[p]);
    }
    // A Q lies in (-1, 0.5005] or is not a number, so the sums, the mean and
    // the squared deviations of the Q values stay far inside the float range
    // and a plain conversion rounds them. Only the sum with the x deviations
    // needs the guarded store.
    float y[kOrderCount][kBatch];
    float sy[kBatch] = {};
    bool differs[kBatch] = {};
    for (int k = 0; k < in.count; ++k) {
        const int order = static_cast<int>(in.order[k]);
        for (int p = 0; p < kBatch; ++p) {
            y[k][p] = OrderQ(order, ratio[p]);
            sy[p] = static_cast<float>(sy[p] + static_cast<double>(y[k][p]));
            differs[p] = differs[p] || !(y[k][p] == y[0][p]);
        }
    }
    float yMean[kBatch];
    for (int p = 0; p < kBatch; ++p) {
        yMean[p] = static_cast<float>(sy[p] / in.n);
    }
    float sxy[kBatch] = {};
    float syy[kBatch] = {};
    for (int k = 0; k < in.count; ++k) {
        for (int p = 0; p < kBatch; ++p) {
            const double dy = static_cast<double>(y[k][p]) - yMean[p];
            sxy[p] = StoreFloat(sxy[p] + in.dx[k] * dy);
            syy[p] = static_cast<float>(syy[p] + dy * dy);
        }
    }
    for (int p = 0; p < kBatch; ++p) {
        const double cov = sxy[p] / (in.n - 1.0);
        const double vy = syy[p] / (in.n - 1.0);
        const double product = in.vx * vy;
        // All Q equal: no correlation (the same test as ComputeR's).
        r[p] = differs[p] && product > 0.0 ? StoreFloat(cov / std::sqrt(product)) : kNotANumber;
    }
}

}  // namespace

std::uint64_t RateGridBlockScalar(const GridRatingInput& in, int first, float best, float* r) {
    // The block's points in scan order; past the grid's end the last point
    // is repeated.
    float d1[kGridBlock];
    float d2[kGridBlock];
    int row = first / in.columnCount;
    int column = first - row * in.columnCount;
    for (int p = 0; p < kGridBlock; ++p) {
        if (row < in.rowCount) {
            d1[p] = in.rows[row];
            d2[p] = in.columns[column];
            if (++column == in.columnCount) {
                column = 0;
                ++row;
            }
        } else {
            d1[p] = in.rows[in.rowCount - 1];
            d2[p] = in.columns[in.columnCount - 1];
        }
    }
    std::uint64_t mask = 0;
    for (int p = 0; p < kGridBlock; p += kBatch) {
        RateBatch(in, d1 + p, d2 + p, r + p);
        for (int q = p; q < p + kBatch; ++q) {
            if (r[q] >= best) {
                mask |= std::uint64_t{1} << q;
            }
        }
    }
    return mask;
}

}  // namespace lemvo
