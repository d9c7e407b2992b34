#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "model/dspacing_pair.h"
#include "model/peak_set.h"

namespace lemvo::test {

// The standard peak set: a chlorite (14.2 Å) interstratified with an illite (10 Å).
inline constexpr DSpacingPair kWorkedPair{14.2f, 10.0f};
inline constexpr float kWorkedPositions[] = {0.0f,   6.22f,  12.46f, 18.75f, 25.08f,
                                             31.50f, 38.00f, 44.62f, 51.38f};
inline constexpr float kWorkedBreadths[] = {0.0f,  0.40f, 0.55f, 0.25f, 0.33f,
                                            0.62f, 0.36f, 0.22f, 0.55f};

// Its file's lines as typed into the fields: the eight positions, the eight
// breadths, D1 and D2.
inline constexpr std::array<std::string_view, 18> kWorkedFileLines = {
    "6.22", "12.46", "18.75", "25.08", "31.50", "38.00", "44.62", "51.38", "0.40",
    "0.55", "0.25",  "0.33",  "0.62",  "0.36",  "0.22",  "0.55",  "14.2",  "10"};

// The first `lines` of its .pks file, each ended by CR LF as the program
// writes them: the whole file by default, 16 for the fields without D1 and D2.
inline std::string WorkedPksText(std::size_t lines = kWorkedFileLines.size()) {
    std::string text;
    for (std::size_t i = 0; i < lines && i < kWorkedFileLines.size(); ++i) {
        text.append(kWorkedFileLines[i]);
        text += "\r\n";
    }
    return text;
}

// Its peaks with the given orders selected.
inline PeakSet WorkedPeaks(std::initializer_list<int> selectedOrders) {
    PeakSet peaks;
    for (int l = 1; l <= kOrderCount; ++l) {
        peaks.position[Order(l)] = kWorkedPositions[l];
        peaks.breadth[Order(l)] = kWorkedBreadths[l];
    }
    for (int l : selectedOrders) {
        peaks.selected[Order(l)] = 1;
    }
    return peaks;
}

inline PeakSet WorkedPeaksAllOrders() {
    return WorkedPeaks({1, 2, 3, 4, 5, 6, 7, 8});
}

}  // namespace lemvo::test
