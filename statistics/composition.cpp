#include "statistics/composition.h"

#include <cmath>
#include <limits>

namespace lemvo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The standard deviation of the mean expressed as a typical σ of one order,
// so that a spread can be set against what the noise alone would give.
double RootMeanSquare(const std::vector<OrderComposition>& orders) {
    double sum = 0.0;
    for (const OrderComposition& order : orders) {
        sum += order.sigma * order.sigma;
    }
    return std::sqrt(sum / static_cast<double>(orders.size()));
}

}  // namespace

Composition ComputeComposition(std::span<const CompositionInput> reflections, double d1,
                               double d2) {
    Composition result;
    result.fraction = kNaN;
    result.sigma = kNaN;
    result.spread = kNaN;
    if (!(d1 > 0.0) || !(d2 > 0.0) || !std::isfinite(d1) || !std::isfinite(d2)) {
        return result;
    }
    bool everySigma = true;
    for (const CompositionInput& reflection : reflections) {
        if (reflection.order < 1 || !(reflection.d > 0.0) || !std::isfinite(reflection.d)) {
            continue;
        }
        const int l = reflection.order;
        const int m = static_cast<int>(std::lround(l * d2 / d1));
        if (m < 1) {
            continue;
        }
        const double first = l / d1;
        const double second = m / d2;
        const double span = second - first;
        // Coinciding orders of the two components: every p puts the reflection
        // at the same place.
        if (std::fabs(span) <= 1e-12 * std::fabs(second)) {
            continue;
        }
        OrderComposition order;
        order.order = l;
        order.partner = m;
        order.fraction = (1.0 / reflection.d - first) / span;
        // dp/dd = −1 / (d² · span)
        const double sigma = reflection.dSigma / (reflection.d * reflection.d * std::fabs(span));
        order.sigma = std::isfinite(sigma) && sigma > 0.0 ? sigma : kNaN;
        everySigma = everySigma && std::isfinite(order.sigma);
        result.orders.push_back(order);
    }
    const std::size_t n = result.orders.size();
    if (n == 0) {
        return result;
    }
    double weights = 0.0;
    double weighted = 0.0;
    for (const OrderComposition& order : result.orders) {
        const double w = everySigma ? 1.0 / (order.sigma * order.sigma) : 1.0;
        weights += w;
        weighted += w * order.fraction;
    }
    result.fraction = weighted / weights;
    result.sigma = everySigma ? 1.0 / std::sqrt(weights) : kNaN;
    if (n >= 2) {
        double sum = 0.0;
        double squares = 0.0;
        for (const OrderComposition& order : result.orders) {
            sum += order.fraction;
        }
        const double mean = sum / static_cast<double>(n);
        for (const OrderComposition& order : result.orders) {
            squares += (order.fraction - mean) * (order.fraction - mean);
        }
        result.spread = std::sqrt(squares / static_cast<double>(n - 1));
        // Beyond 5 % of the layers and beyond three times what the fits' own
        // σ would scatter the orders by: without σ only the first counts.
        const double noise = everySigma ? 3.0 * RootMeanSquare(result.orders) : 0.0;
        result.disagree = result.spread > kDisagreementSpread && result.spread > noise;
    }
    return result;
}

}  // namespace lemvo
