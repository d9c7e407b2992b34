#pragma once

#include <array>
#include <string>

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

// Order numbers from the largest Q (index 1) to the smallest (index 8).
OrderNumbers RankOrders(const OrderFloats& q);

// Texts of the Q labels ("%.3f", "n/a") and of the rank labels ("00%d"; all
// "n/a" when any Q is n/a). Index 1 ... 8.
std::array<std::string, kOrderCount + 1> FormatQTexts(const OrderFloats& q);
std::array<std::string, kOrderCount + 1> FormatRankTexts(const OrderFloats& q,
                                                         const OrderNumbers& order);

}  // namespace lemvo
