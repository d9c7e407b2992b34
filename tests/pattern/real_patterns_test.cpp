// Measured patterns nobody on this project made (real_patterns/, see its
// README) and the product's sample pattern: every row has a sound status and
// every clear maximum of the counts has a fitted peak within its width. No
// fitted number is taken for a truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pattern/pattern_reader.h"
#include "profile/basal_peaks.h"

namespace lemvo {
namespace {

struct Maximum {
    double position;
    double prominence;
};

// Local maxima of the counts (a running mean of five points, so that single
// counts do not make maxima of their own) standing out of the lowest within 2°
// on either side (the higher of the two) by more than five Poisson σ of that
// base, found here without the program's search. A fitted peak covers a
// maximum within its FWHM of its Kα1 or its Kα2 line.
std::vector<Maximum> ClearMaxima(const std::vector<double>& x, const std::vector<double>& counts) {
    std::vector<double> y = counts;
    for (std::size_t i = 2; i + 2 < counts.size(); ++i) {
        y[i] = (counts[i - 2] + counts[i - 1] + counts[i] + counts[i + 1] + counts[i + 2]) / 5.0;
    }
    std::vector<Maximum> found;
    for (std::size_t i = 1; i + 1 < y.size(); ++i) {
        if (!(y[i] > y[i - 1] && y[i] >= y[i + 1])) {
            continue;
        }
        double left = y[i];
        for (std::size_t j = i; j-- > 0 && y[j] <= y[i] && x[i] - x[j] <= 2.0;) {
            left = std::min(left, y[j]);
        }
        double right = y[i];
        for (std::size_t j = i + 1; j < y.size() && y[j] <= y[i] && x[j] - x[i] <= 2.0; ++j) {
            right = std::min(right, y[j]);
        }
        const double base = std::max(left, right);
        if (y[i] - base > 5.0 * std::sqrt(std::max(base, 1.0))) {
            found.push_back({x[i], y[i] - base});
        }
    }
    return found;
}

PatternInput Read(const std::string& path) {
    Pattern pattern;
    std::string error;
    EXPECT_TRUE(ReadPatternFile(path, {}, pattern, error)) << error;
    PatternInput input;
    input.twoTheta = pattern.x;
    input.counts = pattern.y;
    input.wavelength1 = pattern.radiation.alpha1;
    input.wavelength2 = pattern.radiation.alpha2;
    input.ratio2 = pattern.radiation.ratio;
    return input;
}

TEST(RealPatterns, EveryClearMaximumHasAFittedPeak) {
    const std::string files[] = {
        std::string(LEMVO_REAL_PATTERNS) + "/heated_350C_mount.xy",
        std::string(LEMVO_REAL_PATTERNS) + "/raw_v2_scan.raw",
        std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const PatternInput input = Read(file);
        ASSERT_FALSE(input.twoTheta.empty());
        const double step = input.twoTheta[1] - input.twoTheta[0];
        const PeakFitResult result = FitAllPeaks(input, PeakFitOptions{});
        ASSERT_EQ(result.error, "");
        for (const FittedPeak& row : result.peaks) {
            SCOPED_TRACE(PeakStatusLine(row));
            if (row.status == PeakStatus::kFitted) {
                // Nothing absurd is called fitted.
                EXPECT_GE(row.fwhm, step);
                EXPECT_LT(row.fwhm, 3.0);
                EXPECT_GT(row.height, 0.0);
                EXPECT_GE(row.eta, 0.0);
                EXPECT_LE(row.eta, 1.0);
            } else {
                EXPECT_FALSE(row.reason.empty());
            }
        }
        for (const Maximum& maximum : ClearMaxima(input.twoTheta, input.counts)) {
            const bool found =
                std::any_of(result.peaks.begin(), result.peaks.end(), [&](const FittedPeak& row) {
                    // A resolved Kα2 line is part of its peak's fitted doublet.
                    return row.status == PeakStatus::kFitted &&
                           (std::abs(row.position - maximum.position) <= row.fwhm ||
                            std::abs(row.shape.position2 - maximum.position) <= row.fwhm);
                });
            EXPECT_TRUE(found) << "no fitted peak at the maximum at " << maximum.position
                               << " °2θ (prominence " << maximum.prominence << ")";
        }
    }
}

}  // namespace
}  // namespace lemvo
