#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "model/float_store.h"
#include "model/order_tables.h"

namespace lemvo {

// Q of orders 1 ... 8, as last computed by the main dialog or by RecomputeFit.
struct OrderQTable {
    OrderFloats Q{};
};

extern OrderQTable gOrderQTable;

// Q[l] = distance of l*D2/D1 from the nearest integer + 0.0005, each step rounded
// to 32 bits. A Q outside the 16-bit integer part (|l*r| >= 32768) or from a
// ratio that is not finite is not-a-number.
OrderFloats ComputeOrderQ(float d1, float d2);

// The ratio D2/D1 rounded to 32 bits, or 0 unless D1 > 0. It is not finite when
// D2 is not or when the quotient leaves the float range.
inline float OrderRatio(float d1, float d2) {
    if (d1 > 0.0f) {
        return StoreFloat(static_cast<double>(d2) / static_cast<double>(d1));
    }
    return 0.0f;
}

// Q of one order from the 32-bit ratio. The integer part of order*ratio is a
// 16-bit integer; outside that range (or for a ratio that is not finite) the
// order has no meaningful Q and gets not-a-number.
inline float OrderQ(int order, float ratio) {
    const double x = order * static_cast<double>(ratio);  // exact
    if (!(std::fabs(x) < 32768.0)) {
        return kNotANumber;
    }
    const std::int16_t whole = static_cast<std::int16_t>(x);  // toward zero
    // From here every value lies within (-1, 1): plain conversions round it.
    const float f = static_cast<float>(x - whole);
    const float folded = static_cast<float>(1.0 - f);
    const float distance = f > 0.5f ? folded : f;  // exactly 0.5 stays
    return static_cast<float>(distance + 0.0005);
}

// Order numbers from the largest Q (index 1) to the smallest (index 8).
OrderNumbers RankOrders(const OrderFloats& q);

// True when every order 1 ... 8 has a Q (none is not-a-number); a ranking
// means something only then.
bool AllOrdersHaveQ(const OrderFloats& q);

// Texts of the Q labels ("%.3f", "n/a") and of the rank labels ("00%d"; all
// "n/a" when any Q is n/a), by order and by rank 1 ... 8.
PerOrder<std::string> FormatQTexts(const OrderFloats& q);
std::array<std::string, kOrderCount + 1> FormatRankTexts(const OrderFloats& q,
                                                         const OrderNumbers& order);

}  // namespace lemvo
