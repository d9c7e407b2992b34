/*
 * Judges whether a scan's 2θ steps are even and whether its values can be scaled to counts.
 */
#include "pattern/pattern.h"

#include <cmath>

namespace lemvo {

std::optional<double> RegularStep(const Pattern& pattern) {
    const std::size_t n = pattern.x.size();
    if (n < 2) {
        return std::nullopt;
    }
    const double mean = (pattern.x.back() - pattern.x.front()) / static_cast<double>(n - 1);
    // For 2θ of 10.00, 10.02 and 10.04 the mean is 0.02, so a step may differ by 0.0002.
    const double tolerance = 0.01 * mean;
    for (std::size_t i = 1; i < n; ++i) {
        if (std::abs(pattern.x[i] - pattern.x[i - 1] - mean) > tolerance) {
            return std::nullopt;
        }
    }
    return mean;
}

// Counts per second that a counting time turns into counts.
static bool ScalesToCounts(const Pattern& pattern) {
    return pattern.yUnit == "cps" && pattern.countingTime && *pattern.countingTime > 0;
}

double CountsPerValue(const Pattern& pattern) {
    return ScalesToCounts(pattern) ? *pattern.countingTime : 1;
}

std::string CountsNote(const Pattern& pattern) {
    // A counting time of 0 or below counts as none, so the note appears just where cps values keep
    // the factor 1.
    if (pattern.yUnit != "cps" || ScalesToCounts(pattern)) {
        return "";
    }
    return "counts per second without a counting time: the fit's σ takes them as counts";
}

}  // namespace lemvo
