/*
 * Fits a least-squares line of Q over β cos θ and derives the correlation and a mean size.
 * RecomputeFit fills the Q table, packs the selected points from index 1 and sets n; only then can
 * FitLine and ComputeR run, and neither uses the other's result. Running sums are rounded to float
 * after each addition while products and divisors stay in double, so reordering or merging steps
 * can change the last digits.
 */
#include "model/breadth_q_fit.h"

#include <cmath>

#include "model/float_store.h"

namespace lemvo {

BreadthQFit gBreadthQFit;

namespace {

// Fewer than two points, all at the same x or all at the same Q: no line and no
// correlation are defined. Rounding keeps the computed divisors of such sets
// from being exactly 0, so the test is made on the points themselves.
bool IsDegenerate(const BreadthQFit& fit, int count) {
    return count < 2 || AllEqual(fit.x, count) || AllEqual(fit.y, count);
}

}  // namespace

bool AllEqual(const PointFloats& values, int count) {
    for (int k = 2; k <= count; ++k) {
        // A NaN equals nothing, itself included, so two or more values with a NaN among them are
        // not all equal.
        if (!(values[k] == values[1])) {
            return false;
        }
    }
    return true;
}

int FitPointCount(const BreadthQFit& fit) {
    // A NaN n fails both comparisons and gives 0. The range test precedes the cast because
    // converting an out-of-range float to int is undefined.
    if (fit.n >= 0.0f && fit.n <= static_cast<float>(kOrderCount)) {
        return static_cast<int>(fit.n);
    }
    return 0;
}

double UnroundedBetaCosTheta(float position, float breadth) {
    // For position 60 and breadth 0.5, theta is π/6, its cosine 0.8660, and the result 0.8660 ·
    // 0.5 · π/180 = 0.00756.
    const double theta = position * kPi / 360.0;  // half the 2-theta angle, radians
    return std::cos(theta) * breadth * kPi / 180.0;
}

float BetaCosTheta(float position, float breadth) {
    return StoreFloat(UnroundedBetaCosTheta(position, breadth));
}

void FitLine(BreadthQFit& fit) {
    const int count = FitPointCount(fit);
    if (IsDegenerate(fit, count)) {
        fit.slope = kNotANumber;
        fit.intercept = kNotANumber;
        return;
    }
    float sx = 0.0f;
    float sy = 0.0f;
    float sxy = 0.0f;
    float sxx = 0.0f;
    for (int k = 1; k <= count; ++k) {
        const double x = fit.x[k];
        const double y = fit.y[k];
        sx = StoreFloat(sx + x);
        sy = StoreFloat(sy + y);
        sxy = StoreFloat(sxy + x * y);
        sxx = StoreFloat(sxx + x * x);
    }
    const double n = fit.n;
    // Points (1,2), (2,4), (3,6) give sums 6, 12, 28 and 14, so t = 28 − 24 = 4, the divisor is 14
    // − 12 = 2, the slope 2 and the intercept 0.
    const float t = StoreFloat(sxy - static_cast<double>(sx) * sy / n);
    const double divisor = sxx - static_cast<double>(sx) * sx / n;  // kept in double
    // Points that differ slightly can still cancel to 0 here once the sums are rounded.
    if (divisor == 0.0) {
        fit.slope = kNotANumber;
        fit.intercept = kNotANumber;
        return;
    }
    fit.slope = StoreFloat(t / divisor);
    // Uses the slope as stored, already rounded to float.
    fit.intercept = StoreFloat(sy / n - static_cast<double>(fit.slope) * sx / n);
}

void ComputeR(BreadthQFit& fit) {
    const int count = FitPointCount(fit);
    if (IsDegenerate(fit, count)) {
        fit.R = kNotANumber;
        return;
    }
    const double n = fit.n;
    float sx = 0.0f;
    float sy = 0.0f;
    for (int k = 1; k <= count; ++k) {
        sx = StoreFloat(sx + static_cast<double>(fit.x[k]));
        sy = StoreFloat(sy + static_cast<double>(fit.y[k]));
    }
    const float xMean = StoreFloat(sx / n);
    const float yMean = StoreFloat(sy / n);
    float sxy = 0.0f;
    float sxx = 0.0f;
    float syy = 0.0f;
    for (int k = 1; k <= count; ++k) {
        const double dx = static_cast<double>(fit.x[k]) - xMean;
        const double dy = static_cast<double>(fit.y[k]) - yMean;
        sxy = StoreFloat(sxy + dx * dy);
        sxx = StoreFloat(sxx + dx * dx);
        syy = StoreFloat(syy + dy * dy);
    }
    // At least two points are certain here, so n − 1 is 1 or more.
    const double cov = sxy / (n - 1.0);
    const double vx = sxx / (n - 1.0);
    const double vy = syy / (n - 1.0);
    const double product = vx * vy;
    // Written as a negation so that a NaN product is caught as well as 0.
    if (!(product > 0.0)) {
        fit.R = kNotANumber;
        return;
    }
    fit.R = StoreFloat(cov / std::sqrt(product));
}

double GuardedSlope(float slope) {
    // A zero, negative or tiny slope is replaced by 1e-7, so MeanSize never divides by 0.
    if (slope >= 1.0e-8) {
        return slope;
    }
    return 1.0e-7f;  // also for a slope that is not a number
}

double MeanSize(float slope, float intercept) {
    const double s = GuardedSlope(slope);
    // Slope 100 and intercept −1 give x0 = 0.01 and a size of 1.541838 / 0.01 = 154.18 Å.
    const double x0 = -static_cast<double>(intercept) / s;  // beta cos theta at Q = 0
    if (x0 == 0.0) {
        return kNotANumber;
    }
    return kWavelength / x0;
}

void RecomputeFit(const DSpacingPair& pair, const PeakSet& peaks, OrderQTable& table,
                  BreadthQFit& fit) {
    table.Q = ComputeOrderQ(pair.D1, pair.D2);
    int k = 0;
    for (const Order l : kOrders) {
        if (peaks.selected[l] == 1) {
            // Counting before storing makes slot 1 the first used. Slots beyond n keep values of
            // earlier fits, so readers must stop at n.
            ++k;
            fit.x[k] = BetaCosTheta(peaks.position[l], peaks.breadth[l]);
            fit.y[k] = table.Q[l];
        }
    }
    fit.n = static_cast<float>(k);
    FitLine(fit);
    ComputeR(fit);
}

void RecomputeFit() {
    RecomputeFit(gDSpacingPair, gPeakSet, gOrderQTable, gBreadthQFit);
}

}  // namespace lemvo
