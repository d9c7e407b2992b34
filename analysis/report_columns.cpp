/*
 * Chooses how many decimals a column or an axis needs and writes single values with them.
 * ColumnDecimals works from the largest magnitude, StepDecimals from the spacing of ticks; either
 * result can be passed to ColumnNumber.
 */
#include "analysis/report_columns.h"

#include <algorithm>
#include <cmath>

#include "model/number_text.h"

namespace lemvo {

int ColumnDecimals(const std::vector<double>& values, int significant, int minDecimals,
                   int maxDecimals) {
    double largest = 0.0;
    for (const double v : values) {
        if (std::isfinite(v)) {
            largest = std::max(largest, std::fabs(v));
        }
    }
    // Also keeps log10 below from being given zero.
    if (!(largest > 0.0)) {
        return minDecimals;
    }
    // The exponent of the value as it rounds: 9.99996 at four digits is 10.00.
    int exponent = static_cast<int>(std::floor(std::log10(largest)));
    // For 9.99996 at four digits the exponent is 0 and the scale 1000; 9999.96 rounds to 10000, so
    // the exponent becomes 1 and two decimals remain.
    const double scale = std::pow(10.0, significant - 1 - exponent);
    if (std::round(largest * scale) >= std::pow(10.0, significant)) {
        ++exponent;
    }
    // 1234 at three digits gives -1 here, which the clamp raises to minDecimals. The clamp needs
    // minDecimals <= maxDecimals.
    return std::clamp(significant - 1 - exponent, minDecimals, maxDecimals);
}

std::string ColumnNumber(double value, int decimals) {
    if (!std::isfinite(value)) {
        return kNotAvailableText;
    }
    return WithoutNegativeZero(FormatDecimal(value, 'f', std::max(decimals, 0)));
}

int StepDecimals(double step) {
    if (!(step > 0.0) || !std::isfinite(step)) {
        return 0;
    }
    // The fewest decimals at which every multiple of the step is exact.
    for (int decimals = 0; decimals < 12; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        // The tolerance absorbs binary rounding of the scaled step. For 0.25 the scaled values are
        // 0.25, 2.5 and 25; the last is whole, so 2 is returned.
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) {
            return decimals;
        }
    }
    return 12;
}

}  // namespace lemvo
