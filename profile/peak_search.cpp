#include "profile/peak_search.h"

#include <algorithm>
#include <cmath>

#include "profile/peak_shape.h"

namespace lemvo {

namespace {

// How far (°2θ) the base of a maximum is looked for on either side. Basal
// reflections of clays are at most a few degrees wide; looking further would
// let slow background swings count as prominence.
constexpr double kBaseSpan = 2.0;

// A prominence this small against the pattern's range is rounding, not a peak,
// even in a pattern without noise.
constexpr double kRelativeFloor = 1e-9;

struct Side {
    double lowest = 0.0;
    std::size_t end = 0;  // last point looked at
};

// Walks from `peak` by `step` (−1 or +1) while the counts stay at or below the
// maximum and within the base span.
Side WalkToBase(const PatternInput& pattern, const std::vector<double>& s, std::size_t peak,
                int step) {
    Side side{s[peak], peak};
    const double limit = kBaseSpan;
    std::size_t j = peak;
    while (true) {
        if (step < 0 && j == 0) {
            break;
        }
        if (step > 0 && j + 1 >= s.size()) {
            break;
        }
        j = step < 0 ? j - 1 : j + 1;
        if (s[j] > s[peak] || std::abs(pattern.twoTheta[j] - pattern.twoTheta[peak]) > limit) {
            break;
        }
        side.end = j;
        side.lowest = std::min(side.lowest, s[j]);
    }
    return side;
}

// The angle where the smoothed counts fall through `level` going from `peak`
// by `step`, interpolated between points; the last point looked at when they
// never do.
double HalfLevelCrossing(const PatternInput& pattern, const std::vector<double>& s,
                         std::size_t peak, std::size_t end, int step, double level) {
    std::size_t j = peak;
    while (j != end) {
        const std::size_t next = step < 0 ? j - 1 : j + 1;
        if (s[next] < level) {
            const double f = (s[j] - level) / (s[j] - s[next]);
            return pattern.twoTheta[j] + f * (pattern.twoTheta[next] - pattern.twoTheta[j]);
        }
        j = next;
    }
    return pattern.twoTheta[end];
}

}  // namespace

PeakSearch FindPeakCandidates(const PatternInput& pattern, double threshold) {
    PeakSearch search;
    const std::vector<double>& x = pattern.twoTheta;
    search.smoothed = SmoothCounts(pattern.counts);
    search.noise = EstimateNoise(pattern.counts, search.smoothed);
    const std::vector<double>& s = search.smoothed;
    const auto [lowest, highest] = std::minmax_element(s.begin(), s.end());
    const double floor = kRelativeFloor * (*highest - *lowest);

    std::vector<PeakCandidate> found;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (!(s[i] > s[i - 1] && s[i] >= s[i + 1])) {
            continue;
        }
        const Side left = WalkToBase(pattern, s, i, -1);
        const Side right = WalkToBase(pattern, s, i, +1);
        PeakCandidate c;
        c.index = i;
        c.position = x[i];
        c.top = s[i];
        c.base = std::max(left.lowest, right.lowest);
        c.prominence = c.top - c.base;
        c.sigma = search.noise.Sigma(c.base);
        if (!(c.prominence > threshold * c.sigma) || !(c.prominence > floor)) {
            continue;
        }
        const double level = c.top - 0.5 * c.prominence;
        const double lo = HalfLevelCrossing(pattern, s, i, left.end, -1, level);
        const double hi = HalfLevelCrossing(pattern, s, i, right.end, +1, level);
        // At least two steps: a narrower estimate would start the fit below
        // what the sampling can resolve.
        c.fwhm = std::max(hi - lo, x[i + 1] - x[i - 1]);
        found.push_back(c);
    }

    if (HasKalpha2(pattern)) {
        // Strongest first, so a Kα2 line is judged against its own Kα1 peak.
        std::vector<std::size_t> order(found.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            order[k] = k;
        }
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return found[a].prominence > found[b].prominence;
        });
        std::vector<bool> dropped(found.size(), false);
        const double ratio = pattern.wavelength2 / pattern.wavelength1;
        for (const std::size_t k : order) {
            if (dropped[k]) {
                continue;
            }
            const double alpha2 = Kalpha2Angle(found[k].position, ratio);
            if (!std::isfinite(alpha2)) {
                continue;
            }
            const double reach = std::max(0.3 * found[k].fwhm, 2.0 * (x[1] - x[0]));
            for (std::size_t j = 0; j < found.size(); ++j) {
                if (j != k && !dropped[j] && std::abs(found[j].position - alpha2) <= reach &&
                    found[j].prominence < 0.8 * found[k].prominence) {
                    dropped[j] = true;
                }
            }
        }
        std::vector<PeakCandidate> kept;
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (!dropped[k]) {
                kept.push_back(found[k]);
            }
        }
        found = std::move(kept);
    }
    search.candidates = std::move(found);
    return search;
}

}  // namespace lemvo
