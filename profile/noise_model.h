#pragma once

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

// The counts smoothed by a 7-point quadratic least-squares filter, which keeps
// peak heights and positions while averaging the counting noise; the three
// points at either end stay as they are.
std::vector<double> SmoothCounts(const std::vector<double>& counts);

// Estimates the noise from the second differences of the counts, each divided
// by the Poisson σ of its smoothed level: their median absolute deviation is
// robust to the few points that peaks and slopes disturb. A pattern without any
// noise (all second differences 0) gets scale 0.
NoiseModel EstimateNoise(const std::vector<double>& counts, const std::vector<double>& smoothed);

}  // namespace lemvo
