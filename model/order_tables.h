#pragma once

#include <array>
#include <cstdint>

namespace lemvo {

inline constexpr int kOrderCount = 8;

// Per-order arrays are indexed by order number 1 ... 8; index 0 is unused.
using OrderFloats = std::array<float, kOrderCount + 1>;
using OrderFlags = std::array<std::int16_t, kOrderCount + 1>;
using OrderNumbers = std::array<int, kOrderCount + 1>;

}  // namespace lemvo
