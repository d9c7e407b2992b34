/*
 * Decides whether a pattern's second line takes part in the fits, and turns the first problem
 * found in a pattern into a message, with the cheap whole-pattern checks ahead of the pass over
 * its points.
 */
#include "profile/pattern_input.h"

#include <cmath>

namespace lemvo {

namespace {

// A pattern needs some points beyond any single peak's fit to be searched at all.
constexpr std::size_t kMinimumPoints = 10;

}  // namespace

bool HasKalpha2(const PatternInput& pattern) {
    // A second wavelength equal to the first, or a ratio of 0, counts as a single line.
    return !pattern.kalpha2Stripped && std::isfinite(pattern.wavelength2) &&
           pattern.wavelength2 > 0.0 && pattern.wavelength2 != pattern.wavelength1 &&
           std::isfinite(pattern.ratio2) && pattern.ratio2 > 0.0;
}

std::string CheckPattern(const PatternInput& pattern) {
    // Must come first: the loop below indexes counts by the positions of twoTheta.
    if (pattern.twoTheta.size() != pattern.counts.size()) {
        return "the pattern has " + std::to_string(pattern.twoTheta.size()) + " angles but " +
               std::to_string(pattern.counts.size()) + " counts";
    }
    if (pattern.twoTheta.size() < kMinimumPoints) {
        return "the pattern has " + std::to_string(pattern.twoTheta.size()) +
               " points, fewer than " + std::to_string(kMinimumPoints);
    }
    if (!std::isfinite(pattern.wavelength1) || pattern.wavelength1 <= 0.0) {
        return "the wavelength is not a positive number";
    }
    // Zero passes here, and HasKalpha2 then reports no doublet.
    if (!std::isfinite(pattern.wavelength2) || pattern.wavelength2 < 0.0 ||
        !std::isfinite(pattern.ratio2) || pattern.ratio2 < 0.0) {
        return "the second wavelength or its intensity ratio is not a number of at least 0";
    }
    for (std::size_t i = 0; i < pattern.twoTheta.size(); ++i) {
        const double x = pattern.twoTheta[i];
        // Tested before the comparisons below, which are false for NaN and would let it through.
        // Negative counts pass.
        if (!std::isfinite(x) || !std::isfinite(pattern.counts[i])) {
            return "point " + std::to_string(i + 1) + " has a value that is not a finite number";
        }
        if (x <= 0.0 || x >= 180.0) {
            return "point " + std::to_string(i + 1) + " lies outside 0 to 180 °2θ";
        }
        // Equal neighbours fail too: 20.00, 20.02, 20.02 is reported at point 3, counted from 1.
        if (i > 0 && x <= pattern.twoTheta[i - 1]) {
            return "the angles do not increase strictly at point " + std::to_string(i + 1);
        }
    }
    return {};
}

}  // namespace lemvo
