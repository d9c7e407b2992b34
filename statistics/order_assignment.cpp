/*
 * Looks for another pair of d-spacings under which the fitted reflections take different orders
 * and lie closer to a straight line. FindBetterAssignment steps both spacings over a grid, labels
 * each reflection at every pair through OrderHolding, and has RatingOf correlate the labels' Q
 * with β cos θ. Pairs that leave a reflection without an order, or give two the same one, drop out
 * before rating. Too few reflections or unusable input return early with `found` still false.
 */
#include "statistics/order_assignment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "model/diffraction.h"
#include "model/order_q.h"
#include "model/order_tables.h"

namespace lemvo {

namespace {

// Pearson's R of Q on β cos θ for the reflections labelled with `orders`.
double RatingOf(std::span<const AssignedReflection> reflections, const std::vector<int>& orders,
                float d1, float d2) {
    const OrderFloats q = ComputeOrderQ(d1, d2);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const double n = static_cast<double>(reflections.size());
    for (std::size_t k = 0; k < reflections.size(); ++k) {
        const AssignedReflection& r = reflections[k];
        const double x = r.breadth * kPi / 180.0 * std::cos(r.position * kPi / 360.0);
        const std::optional<Order> order = Order::Of(orders[k]);
        if (!order) {
            return std::numeric_limits<double>::quiet_NaN();  // a reflection of no order
        }
        const double y = q[*order];
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    // Zero when all x or all Q coincide, where R has no value; the negated test below also catches
    // a NaN sum.
    const double denominator = (n * sxx - sx * sx) * (n * syy - sy * sy);
    if (!(denominator > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return (n * sxy - sx * sy) / std::sqrt(denominator);
}

}  // namespace

int OrderHolding(double d, double d1, double d2, double widening) {
    for (int l = 1; l <= kOrderCount; ++l) {
        // For d = 3.38 and spacings 14.2/10, l = 4 gives m = lround(2.82) = 3, so the interval
        // 3.33 to 3.55 holds it. With 17/10, l = 4 covers 4.25 to 5 and misses, and l = 5 (3.33 to
        // 3.40) takes it. Where intervals overlap, the lowest l wins.
        const int m = static_cast<int>(std::lround(l * d2 / d1));
        const double first = d1 / l;
        // When m rounds to 0 there is no second spacing to divide, so the interval shrinks to D1/l
        // and its widening.
        const double second = m > 0 ? d2 / m : first;
        const double low = std::min(first, second) * (1.0 - widening);
        const double high = std::max(first, second) * (1.0 + widening);
        if (d >= low && d <= high) {
            return l;
        }
    }
    return 0;
}

OrderAssignment FindBetterAssignment(std::span<const AssignedReflection> reflections, float d1,
                                     float d2) {
    OrderAssignment result;
    std::vector<int> current;
    for (const AssignedReflection& r : reflections) {
        current.push_back(r.order);
    }
    result.currentR = reflections.size() >= 3 ? RatingOf(reflections, current, d1, d2)
                                              : std::numeric_limits<double>::quiet_NaN();
    if (reflections.size() < 3 || !(d1 > 0.0f) || !(d2 > 0.0f)) {
        return result;
    }
    for (const AssignedReflection& r : reflections) {
        if (!(r.d > 0.0) || !(r.breadth > 0.0) || !std::isfinite(r.position)) {
            return result;
        }
    }
    double bestR = -std::numeric_limits<double>::infinity();
    std::vector<int> orders(reflections.size());
    for (int i = -300; i <= 300; ++i) {
        const float c1 = static_cast<float>(d1 * (1.0 + i / 1000.0));
        for (int j = -100; j <= 100; ++j) {
            const float c2 = static_cast<float>(d2 * (1.0 + j / 1000.0));
            bool valid = true;
            for (std::size_t k = 0; k < reflections.size() && valid; ++k) {
                orders[k] = OrderHolding(reflections[k].d, c1, c2);
                // Only the first k entries belong to this pair; later ones are left from an
                // earlier pair, so the duplicate search must stop there.
                valid = orders[k] != 0 &&
                        std::find(orders.begin(), orders.begin() + static_cast<long>(k),
                                  orders[k]) == orders.begin() + static_cast<long>(k);
            }
            if (!valid || orders == current) {
                continue;
            }
            const double r = RatingOf(reflections, orders, c1, c2);
            // A NaN rating fails this test and never wins; on a tie the pair scanned first stays.
            if (r > bestR) {
                bestR = r;
                result.d1 = c1;
                result.d2 = c2;
                result.orders = orders;
            }
        }
    }
    // Still minus infinity when no pair was rated. Otherwise the best pair is filled in even if
    // its gain is too small, so `found` must be read first.
    if (std::isfinite(bestR)) {
        result.r = bestR;
        const double currentR = std::isfinite(result.currentR) ? result.currentR : -1.0;
        result.found = bestR > currentR + kAssignmentGain;
    }
    return result;
}

}  // namespace lemvo
