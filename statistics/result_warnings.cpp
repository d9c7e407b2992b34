/*
 * Turns the statistics and flags of a finished analysis into sentences for the user. Each check
 * stands alone, so several warnings can appear together, except those on the mean size, which form
 * one chain and give one at most. Empty optionals and NaN mark what could not be computed, and the
 * checks test for them before comparing.
 */
#include "statistics/result_warnings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lemvo {

namespace {

// Fixed point without the locale's decimal separator.
std::string Fixed(double value, int decimals) {
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Orders 1, 2 and 5 become "001, 002 and 005".
std::string OrderList(const std::vector<int>& orders) {
    std::string text;
    for (std::size_t k = 0; k < orders.size(); ++k) {
        if (k > 0) {
            text += k + 1 == orders.size() ? " and " : ", ";
        }
        text += "00" + std::to_string(orders[k]);
    }
    return text;
}

}  // namespace

std::vector<std::string> ResultWarnings(const ResultWarningInput& input) {
    std::vector<std::string> warnings;
    const LineStatistics& s = input.statistics;
    if (s.n < 3) {
        warnings.push_back("Fewer than 3 orders used (" + std::to_string(s.n) +
                           "): R of two points is always ±1.");
    }
    if (input.fineTuned && s.n < 3) {
        warnings.push_back(
            "Fine-tune ran on fewer than 3 orders: every pair gives R = ±1, so its best pair "
            "and the mean size it leaves mean nothing.");
    }
    // Must come first in the chain: an x0 at or below 0 also leaves meanSize NaN, which the last
    // branch would report as a line that never reaches Q = 0.
    if (std::isfinite(s.x0) && !(s.x0 > 0.0)) {
        warnings.push_back(
            "The mean size is negative: the line reaches Q = 0 at a β cos θ of 0 or below.");
    } else if (std::isfinite(s.meanSize) && s.n >= 3 && !s.meanSizeHigh) {
        warnings.push_back("The mean size is unbounded: its 95 % interval has no upper end.");
    } else if (!std::isfinite(s.meanSize) && s.n >= 2) {
        warnings.push_back("The mean size is not defined: the line does not reach Q = 0.");
    }
    // With two points the p value is empty and this stays silent.
    if (s.rPValue && *s.rPValue > 0.05) {
        warnings.push_back("R is not significant: p = " + Fixed(*s.rPValue, 3) + " is above 0.05.");
    }
    if (!input.edgeOrders.empty()) {
        warnings.push_back(std::string(input.edgeOrders.size() == 1 ? "Order " : "Orders ") +
                           OrderList(input.edgeOrders) +
                           (input.edgeOrders.size() == 1 ? " was" : " were") +
                           " fitted beyond the edge of the expected interval: check the "
                           "d-spacings.");
    }
    if (input.instrumentUncorrected) {
        warnings.push_back(
            "The breadths are not corrected for the instrument, though an instrument file is "
            "known for this session.");
    }
    return warnings;
}

bool AtIntervalEdge(double position, double low, double high) {
    if (!std::isfinite(position) || !std::isfinite(low) || !std::isfinite(high)) {
        return false;
    }
    // The bounds may come in either order. A position exactly on a bound counts as inside, and a
    // value that is not finite gives false above.
    return position < std::min(low, high) || position > std::max(low, high);
}

}  // namespace lemvo
