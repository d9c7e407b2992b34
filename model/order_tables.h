#pragma once

#include <array>
#include <cstdint>

#include "model/per_order.h"

namespace lemvo {

// The records' per-order values, indexed by the order (model/per_order.h).
using OrderFloats = PerOrder<float>;
using OrderFlags = PerOrder<std::int16_t>;

// Numbered 1 ... 8 by something other than the order, index 0 unused: the
// breadth–Q fit's points k (the k-th selected order) and the ranking's places.
using PointFloats = std::array<float, kOrderCount + 1>;
using OrderNumbers = std::array<int, kOrderCount + 1>;  // by rank: the order at each place

}  // namespace lemvo
