#pragma once

#include "model/order_tables.h"

namespace lemvo {

// The measured peaks of orders 1 ... 8 (°2θ) and which orders take part in the fit.
struct PeakSet {
    OrderFloats position{};
    OrderFloats breadth{};
    OrderFlags selected{};  // 0 or 1
};

extern PeakSet gPeakSet;

}  // namespace lemvo
