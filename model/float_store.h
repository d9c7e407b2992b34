#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

namespace lemvo {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the model relies on IEEE 754 single and double precision");
// Every float and double expression must be evaluated in its own type, so that
// a value is rounded exactly where it is stored and nowhere else.
static_assert(FLT_EVAL_METHOD == 0, "the model needs arithmetic without excess precision");

// Rounds a double to the nearest 32-bit float, the storage point of every model
// value. Values beyond the float range round as IEEE 754 does (to the largest
// float or to infinity) without an out-of-range conversion.
inline float StoreFloat(double value) {
    if (std::fabs(value) <= FLT_MAX) [[likely]] {
        return static_cast<float>(value);
    }
    if (std::isnan(value) || std::isinf(value)) {
        return static_cast<float>(value);
    }
    // Half an ulp above FLT_MAX: from here on round-to-nearest gives infinity.
    constexpr double kOverflowPoint = 0x1.ffffffp127;
    const float magnitude =
        std::fabs(value) < kOverflowPoint ? FLT_MAX : std::numeric_limits<float>::infinity();
    return value < 0 ? -magnitude : magnitude;
}

inline constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

}  // namespace lemvo
