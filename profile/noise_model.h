#pragma once

#include <cstddef>
#include <vector>

namespace lemvo {

// The counting noise of a pattern: σ(y) = scale · √max(y, floor). Raw counts
// give a scale near 1 and a floor of one count; a pattern that was scaled by a
// factor g (counts per second, normalised to 100) gives √g and g, so the same
// model serves both without knowing how the file was made.
struct NoiseModel {
    double scale = 1.0;
    double floor = 1.0;

    double Sigma(double level) const;
};

// The counts smoothed by a quadratic least-squares filter over 2·halfWidth + 1
// points (7 by default), which keeps peak heights and positions while
// averaging the counting noise. Near the ends the window shrinks to the points
// there are; the three points at either end stay as they are.
std::vector<double> SmoothCounts(const std::vector<double>& counts, std::size_t halfWidth = 3);

// The half width (points) of the smoothing for a pattern sampled every `step`
// °2θ: 3 points, or as many as cover kSmoothingSpan where the step is finer.
// Counting noise is independent from point to point, so at a fine step the
// same span holds more points and the smoothed curve gets quieter instead of
// showing ever more noise maxima as the points grow in number.
inline constexpr double kSmoothingSpan = 0.06;
std::size_t SmoothingHalfWidth(double step);

// Estimates the noise from the second differences of the counts, each divided
// by the Poisson σ of its smoothed level: their median absolute deviation is
// robust to the few points that peaks and slopes disturb. A pattern without any
// noise (all second differences 0) gets scale 0.
NoiseModel EstimateNoise(const std::vector<double>& counts, const std::vector<double>& smoothed);

}  // namespace lemvo
