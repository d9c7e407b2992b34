#pragma once

#include <cstddef>
#include <vector>

#include "profile/noise_model.h"
#include "profile/pattern_input.h"

namespace lemvo {

// A peak the search found, before any fit: where the smoothed counts have a
// local maximum that stands out of its surroundings by more than the noise.
struct PeakCandidate {
    std::size_t index = 0;    // point of the maximum
    double position = 0.0;    // °2θ
    double top = 0.0;         // smoothed counts at the maximum
    double base = 0.0;        // the higher of the two lowest points on either side
    double prominence = 0.0;  // top − base
    double fwhm = 0.0;        // °2θ, at half the prominence
    double sigma = 0.0;       // noise σ halfway between base and top
};

struct PeakSearch {
    std::vector<double> smoothed;
    NoiseModel noise;
    std::vector<PeakCandidate> candidates;  // in increasing 2θ
};

// Finds every peak whose prominence exceeds `threshold` noise σ, on counts
// smoothed over the same span of 2θ at any step (SmoothingHalfWidth). A maximum
// narrower than three steps, or whose area is within its σ of 0, is no peak.
// A maximum that lies where a stronger peak's Kα2 line falls is that line, not
// a peak of its own, and is left out. The pattern must have passed CheckPattern.
PeakSearch FindPeakCandidates(const PatternInput& pattern, double threshold);

}  // namespace lemvo
