#include "profile/peak_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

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

// A maximum narrower than this many steps at half its prominence is a single
// count or two standing out (a spike, the unsmoothed ends), not a reflection
// the sampling resolves.
constexpr double kMinimumSteps = 3.0;

// Whether the counts above the base between the half-level crossings `lo` and
// `hi` sum to more than their own counting σ: a maximum whose area is within
// its σ of 0 is noise, however it stands out at one point.
bool AreaAboveNoise(const PatternInput& pattern, const std::vector<double>& s,
                    const NoiseModel& noise, const PeakCandidate& c, double lo, double hi) {
    const std::vector<double>& x = pattern.twoTheta;
    const auto begin =
        static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), lo) - x.begin());
    double area = 0.0;
    double variance = 0.0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < x.size() && x[i] <= hi; ++i) {
        const double width = x[i] - x[i - 1];
        const double sigma = noise.Sigma(pattern.counts[i]) * width;
        area += (s[i] - c.base) * width;
        variance += sigma * sigma;
    }
    return area > std::sqrt(variance);
}

// The points at each end of the pattern that the smoothing leaves as counted
// (SmoothCounts): a maximum among them is noise as often as a peak, and a
// walk to a peak's base ends where they begin, as at the pattern's end.
constexpr std::size_t kRawEnd = 3;

struct Side {
    double lowest = 0.0;
    std::size_t end = 0;  // last point looked at
    bool done = false;    // a higher point, the span or the pattern's end reached
    bool atEnd = false;   // the pattern's end reached
    bool above = false;   // a point above the maximum reached
};

// Whether the pattern's end cut the side on its way down: the counts still
// fall, to within three σ of the noise (the last points are smoothed over
// fewer neighbours), at the last point, which is then no base. A side
// that passed its lowest point and rose again into the end (a low-angle rise)
// has its base.
bool CutByTheEnd(const std::vector<double>& s, const NoiseModel& noise, const Side& side) {
    return side.atEnd && s[side.end] - side.lowest <= 3.0 * noise.Sigma(s[side.end]);
}

// Walks on from side.end by `step` (−1 or +1), at most `budget` points, while
// the counts stay at or below the maximum at `peak` and within the base span.
void WalkToBase(const PatternInput& pattern, const std::vector<double>& s, std::size_t peak,
                int step, std::size_t budget, Side& side) {
    const double limit = kBaseSpan;
    std::size_t j = side.end;
    for (std::size_t walked = 0; walked < budget; ++walked) {
        if ((step < 0 && j <= kRawEnd) || (step > 0 && j + kRawEnd + 1 >= s.size())) {
            side.done = true;
            side.atEnd = true;
            return;
        }
        j = step < 0 ? j - 1 : j + 1;
        if (s[j] > s[peak] || std::abs(pattern.twoTheta[j] - pattern.twoTheta[peak]) > limit) {
            side.done = true;
            side.above = s[j] > s[peak];
            return;
        }
        side.end = j;
        side.lowest = std::min(side.lowest, s[j]);
    }
}

// Both sides of the maximum at `peak`, walked in turns of growing length. The
// base is the higher of the two sides' lowest points, so once one side is done
// the base is at least its lowest: when that alone leaves too little
// prominence the maximum is no peak, and the other side's long walk (down a
// slope, through the noise of a fine step) is spared. False when rejected so.
bool WalkBothSides(const PatternInput& pattern, const std::vector<double>& s,
                   const NoiseModel& noise, std::size_t peak, double threshold, Side& left,
                   Side& right) {
    left = Side{s[peak], peak, false};
    right = left;
    // A side cut by the pattern's end tells nothing of the base: the other
    // side judges the peak (EdgeBase).
    auto hopeless = [&](const Side& side) {
        return side.done && !CutByTheEnd(s, noise, side) &&
               !(s[peak] - side.lowest > threshold * noise.Sigma(0.5 * (s[peak] + side.lowest)));
    };
    for (std::size_t budget = 16; !left.done || !right.done; budget *= 2) {
        if (!left.done) {
            WalkToBase(pattern, s, peak, -1, budget, left);
        }
        if (!right.done) {
            WalkToBase(pattern, s, peak, +1, budget, right);
        }
        if (hopeless(left) || hopeless(right)) {
            return false;
        }
    }
    return true;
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

// Where the pattern's end cuts one side of a maximum, only a peak whose
// maximum lies this far from the end, in half widths of the side that
// exists, shows enough of its cut side to be told from a wiggle of the counts
// at the end.
constexpr double kCutSideReach = 0.1;

// The base of the maximum at `peak`: the higher of the two sides' lowest
// points; where the pattern's end cuts one side, the lowest point of the side
// that exists, if the maximum lies far enough from the end (kCutSideReach).
// A slope rising into the end is no cut side (CutByTheEnd), and a bump of
// noise measured against the other side stays below the threshold. NaN where
// the cut side shows too little of a peak.
double EdgeBase(const PatternInput& pattern, const std::vector<double>& s, const NoiseModel& noise,
                std::size_t peak, const Side& left, const Side& right) {
    const bool leftCut = CutByTheEnd(s, noise, left);
    if (leftCut == CutByTheEnd(s, noise, right)) {
        return std::max(left.lowest, right.lowest);
    }
    const Side& cut = leftCut ? left : right;
    const Side& other = leftCut ? right : left;
    const int toOther = other.end > peak ? +1 : -1;
    const std::vector<double>& x = pattern.twoTheta;
    const double level = 0.5 * (s[peak] + other.lowest);
    const double halfWidth =
        std::abs(HalfLevelCrossing(pattern, s, peak, other.end, toOther, level) - x[peak]);
    const double distance = std::abs(x[cut.end] - x[peak]);
    if (!(distance >= kCutSideReach * halfWidth)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return other.lowest;
}

// A valley on a low-angle rise that leaves a maximum less than this share of
// its prominence over the other side's lowest point is too high to measure
// the width against. Above it (valleys leaving a fifth or more) the width at
// half the valley's prominence starts the fit well enough, and the other
// side's width, which the rise's tail there widens, would start it too
// wide.
constexpr double kHighValley = 0.15;

// Whether the low-angle side of a maximum climbs above it into a rise from
// the pattern's start rather than into a neighbour: from the side's end to
// the start the counts climb on, never falling clearly (three σ of the
// noise) below the highest point passed on the way.
bool OnALowAngleRise(const std::vector<double>& s, const NoiseModel& noise, const Side& left) {
    if (!left.above || left.end < kRawEnd || left.end >= s.size()) {
        return false;
    }
    double highest = s[left.end];
    for (std::size_t j = left.end; j > kRawEnd; --j) {
        highest = std::max(highest, s[j - 1]);
        if (highest - s[j - 1] > 3.0 * noise.Sigma(highest)) {
            return false;
        }
    }
    return true;
}

}  // namespace

PeakSearch FindPeakCandidates(const PatternInput& pattern, double threshold) {
    PeakSearch search;
    const std::vector<double>& x = pattern.twoTheta;
    const double step = (x.back() - x.front()) / static_cast<double>(x.size() - 1);
    search.smoothed = SmoothCounts(pattern.counts, SmoothingHalfWidth(step));
    search.noise = EstimateNoise(pattern.counts, search.smoothed);
    const std::vector<double>& s = search.smoothed;
    const auto [lowest, highest] = std::minmax_element(s.begin(), s.end());
    const double floor = kRelativeFloor * (*highest - *lowest);

    std::vector<PeakCandidate> found;
    for (std::size_t i = kRawEnd; i + kRawEnd < s.size(); ++i) {
        if (!(s[i] > s[i - 1] && s[i] >= s[i + 1])) {
            continue;
        }
        Side left, right;
        if (!WalkBothSides(pattern, s, search.noise, i, threshold, left, right)) {
            continue;
        }
        PeakCandidate c;
        c.index = i;
        c.position = x[i];
        c.top = s[i];
        c.base = EdgeBase(pattern, s, search.noise, i, left, right);
        if (!std::isfinite(c.base)) {
            continue;
        }
        c.prominence = c.top - c.base;
        // The noise halfway up the rise: at the base alone it is too small
        // where counts are few, since a noise maximum drags its own base down.
        c.sigma = search.noise.Sigma(0.5 * (c.top + c.base));
        if (!(c.prominence > threshold * c.sigma) || !(c.prominence > floor)) {
            continue;
        }
        const double level = c.top - 0.5 * c.prominence;
        double lo = HalfLevelCrossing(pattern, s, i, left.end, -1, level);
        double hi = HalfLevelCrossing(pattern, s, i, right.end, +1, level);
        // Cut by the pattern's end above half its height: the side that
        // exists gives the width.
        const bool leftCut = CutByTheEnd(s, search.noise, left);
        const bool rightCut = CutByTheEnd(s, search.noise, right);
        if (leftCut && !rightCut && s[left.end] >= level) {
            lo = x[i] - (hi - x[i]);
        } else if (rightCut && !leftCut && s[right.end] >= level) {
            hi = x[i] + (x[i] - lo);
        }
        // A broad peak on a steep low-angle rise: the rise climbs above the
        // maximum close beside it, and where the valley there leaves the peak
        // little prominence over it (kHighValley) the half-prominence level
        // lies within the top few per cent of the peak, where the width tells
        // next to nothing of its FWHM. The high-angle side, down to its own
        // lowest point, shows the half width then.
        double width = hi - lo;
        if (!rightCut && c.top - left.lowest < kHighValley * (c.top - right.lowest) &&
            OnALowAngleRise(s, search.noise, left)) {
            const double lowLevel = 0.5 * (c.top + right.lowest);
            const double half = HalfLevelCrossing(pattern, s, i, right.end, +1, lowLevel) - x[i];
            width = std::max(width, 2.0 * half);
        }
        const double localStep = 0.5 * (x[i + 1] - x[i - 1]);
        if (hi - lo < kMinimumSteps * localStep ||
            !AreaAboveNoise(pattern, s, search.noise, c, lo, hi)) {
            continue;
        }
        // At least two steps: a narrower estimate would start the fit below
        // what the sampling can resolve.
        c.fwhm = std::max(width, x[i + 1] - x[i - 1]);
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
            // Judged with the Kα1 line's own width, not the blend's: the
            // blend of a peak and a real neighbour is wide and would reach
            // over the neighbour. The Kα1 tail under the Kα2 line pulls its
            // maximum towards Kα1, never beyond the Kα2 place; a maximum
            // clearly above that place is a peak of its own.
            const double split = alpha2 - found[k].position;
            const double w = found[k].fwhm;
            const double overlap = std::exp(-4.0 * std::numbers::ln2 * (split / w) * (split / w));
            const double step2 = 2.0 * (x[1] - x[0]);
            const double width1 = std::max(w - split * overlap * pattern.ratio2, step2);
            const double below = std::max(0.3 * width1, step2);
            const double above = std::max(0.1 * width1, step2);
            for (std::size_t j = 0; j < found.size(); ++j) {
                const double offset = found[j].position - alpha2;
                if (j != k && !dropped[j] && offset >= -below && offset <= above &&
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
