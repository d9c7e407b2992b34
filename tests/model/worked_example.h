#pragma once

#include <initializer_list>

#include "model/dspacing_pair.h"
#include "model/peak_set.h"

namespace lemvo::test {

// The standard peak set: a chlorite (14.2 Å) interstratified with an illite (10 Å).
inline constexpr DSpacingPair kWorkedPair{14.2f, 10.0f};
inline constexpr float kWorkedPositions[] = {0.0f,   6.22f,  12.46f, 18.75f, 25.08f,
                                             31.50f, 38.00f, 44.62f, 51.38f};
inline constexpr float kWorkedBreadths[] = {0.0f,  0.40f, 0.55f, 0.25f, 0.33f,
                                            0.62f, 0.36f, 0.22f, 0.55f};

// Its peaks with the given orders selected.
inline PeakSet WorkedPeaks(std::initializer_list<int> selectedOrders) {
    PeakSet peaks;
    for (int l = 1; l <= kOrderCount; ++l) {
        peaks.position[l] = kWorkedPositions[l];
        peaks.breadth[l] = kWorkedBreadths[l];
    }
    for (int l : selectedOrders) {
        peaks.selected[l] = 1;
    }
    return peaks;
}

inline PeakSet WorkedPeaksAllOrders() {
    return WorkedPeaks({1, 2, 3, 4, 5, 6, 7, 8});
}

}  // namespace lemvo::test
