#include "profile/noise_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lemvo {

namespace {

// Median absolute deviation scaled to a Gaussian σ; 0 for an empty set.
double RobustSigma(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    const double median = *middle;
    for (double& v : values) {
        v = std::abs(v - median);
    }
    std::nth_element(values.begin(), middle, values.end());
    double mad = *middle / 0.6744897501960817;
    if (mad == 0.0) {
        // Heavily quantised counts (many equal neighbours) leave the median at
        // 0; the mean deviation still sees the noise.
        double sum = 0.0;
        for (const double v : values) {
            sum += v;
        }
        mad = sum / static_cast<double>(values.size()) * 1.2533141373155003;
    }
    return mad;
}

// The second difference at point i divided by its Poisson σ: three
// independent points with variance σ², 4σ² and σ².
double ScaledSecondDifference(const std::vector<double>& counts,
                              const std::vector<double>& smoothed, double floor, std::size_t i) {
    const double second = counts[i - 1] - 2.0 * counts[i] + counts[i + 1];
    return second / std::sqrt(6.0 * std::max(smoothed[i], floor));
}

// A key that orders like the finite double it is made from.
std::uint64_t OrderKey(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// The k-th smallest (from 0) of the values `value(i)` gives for i in
// [1, n − 1), found without holding them: each pass counts the values by the
// next 16 bits of their order keys and keeps only the bucket the k-th lies
// in, until the bucket is small enough to hold and sort. The value found is
// the one nth_element puts at k.
template <typename Value>
double SelectWithoutHolding(std::size_t n, std::size_t k, const Value& value) {
    constexpr std::size_t kHeld = std::size_t{1} << 16;
    std::uint64_t prefix = 0;
    std::vector<std::uint32_t> histogram(std::size_t{1} << 16);
    for (int shift = 48; shift >= 0; shift -= 16) {
        const int matched = 64 - (shift + 16);  // the prefix's bits
        auto inBucket = [&](std::uint64_t key) {
            return matched == 0 || (key >> (64 - matched)) == prefix;
        };
        std::fill(histogram.begin(), histogram.end(), 0);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const std::uint64_t key = OrderKey(value(i));
            if (inBucket(key)) {
                ++histogram[(key >> shift) & 0xFFFF];
            }
        }
        std::size_t digit = 0;
        while (k >= histogram[digit]) {
            k -= histogram[digit];
            ++digit;
        }
        prefix = (prefix << 16) | digit;
        if (histogram[digit] <= kHeld || shift == 0) {
            std::vector<double> held;
            held.reserve(histogram[digit]);
            for (std::size_t i = 1; i + 1 < n; ++i) {
                const double v = value(i);
                if ((OrderKey(v) >> shift) == prefix) {
                    held.push_back(v);
                }
            }
            std::nth_element(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(k),
                             held.end());
            return held[k];
        }
    }
    return 0.0;  // not reached: the last pass holds its bucket
}

// Patterns from this many points on find their median without a copy of all
// the differences: at 5 M points that copy was as large as the counts.
constexpr std::size_t kSelectedFrom = std::size_t{1} << 17;

double EstimateScale(const std::vector<double>& counts, const std::vector<double>& smoothed,
                     double floor) {
    if (counts.size() >= kSelectedFrom) {
        const std::size_t n = counts.size();
        const std::size_t middle = (n - 2) / 2;
        auto z = [&](std::size_t i) { return ScaledSecondDifference(counts, smoothed, floor, i); };
        const double median = SelectWithoutHolding(n, middle, z);
        const double mad = SelectWithoutHolding(
                               n, middle, [&](std::size_t i) { return std::abs(z(i) - median); }) /
                           0.6744897501960817;
        if (mad != 0.0) {
            return mad;
        }
        // The mean deviation of heavily quantised counts is summed as below.
    }
    std::vector<double> z;
    z.reserve(counts.size());
    for (std::size_t i = 1; i + 1 < counts.size(); ++i) {
        z.push_back(ScaledSecondDifference(counts, smoothed, floor, i));
    }
    return RobustSigma(std::move(z));
}

}  // namespace

double NoiseModel::Sigma(double level) const {
    return scale * std::sqrt(std::max(level, floor));
}

std::size_t SmoothingHalfWidth(double step) {
    if (!(step > 0.0) || !std::isfinite(step)) {
        return 3;
    }
    const double points = std::floor(0.5 * kSmoothingSpan / step);
    // Bounded far beyond any measured pattern, so the conversion is safe.
    return static_cast<std::size_t>(std::clamp(points, 3.0, 1e7));
}

std::vector<double> SmoothCounts(const std::vector<double>& counts, std::size_t halfWidth) {
    std::vector<double> smoothed = counts;
    const std::size_t n = counts.size();
    if (halfWidth <= 3) {
        static constexpr double kWeights[7] = {-2.0, 3.0, 6.0, 7.0, 6.0, 3.0, -2.0};
        for (std::size_t i = 3; i + 3 < n; ++i) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 7; ++k) {
                sum += kWeights[k] * counts[i + k - 3];
            }
            smoothed[i] = sum / 21.0;
        }
        return smoothed;
    }
    // The weights of half width m are (A − B·k²) / D, so each smoothed value
    // needs only the window's sums S0 = Σ y and S2 = Σ k² y, which slide along
    // with S1 = Σ k y in a few operations per point: linear in the points
    // whatever the width. They are summed afresh every kResum points so that
    // rounding cannot accumulate over millions of slides.
    constexpr std::size_t kResum = 4096;
    auto weighted = [](double m, double s0, double s2) {
        const double d = (2.0 * m - 1.0) * (2.0 * m + 1.0) * (2.0 * m + 3.0);
        return (3.0 * (3.0 * m * m + 3.0 * m - 1.0) * s0 - 15.0 * s2) / d;
    };
    auto sums = [&](std::size_t i, std::size_t m, double& s0, double& s1, double& s2) {
        s0 = s1 = s2 = 0.0;
        for (std::size_t j = i - m; j <= i + m; ++j) {
            const double k = static_cast<double>(j) - static_cast<double>(i);
            s0 += counts[j];
            s1 += k * counts[j];
            s2 += k * k * counts[j];
        }
    };
    // The ends: the widest symmetric window that fits, from 3 points up.
    for (std::size_t i = 3; i < n && i < halfWidth; ++i) {
        for (std::size_t e : {i, n - 1 - i}) {
            const std::size_t m = std::min(e, n - 1 - e);
            if (m >= 3 && m < halfWidth) {
                double s0 = 0.0, s1 = 0.0, s2 = 0.0;
                sums(e, m, s0, s1, s2);
                smoothed[e] = weighted(static_cast<double>(m), s0, s2);
            }
        }
    }
    if (n < 2 * halfWidth + 1) {
        return smoothed;
    }
    const double m = static_cast<double>(halfWidth);
    double s0 = 0.0, s1 = 0.0, s2 = 0.0;
    for (std::size_t i = halfWidth; i + halfWidth < n; ++i) {
        if ((i - halfWidth) % kResum == 0) {
            sums(i, halfWidth, s0, s1, s2);
        } else {
            const double out = counts[i - halfWidth - 1];
            const double in = counts[i + halfWidth];
            const double s0Old = s0;
            const double s1Old = s1;
            s0 = s0Old - out + in;
            s1 = s1Old - s0Old + (m + 1.0) * out + m * in;
            s2 = s2 - 2.0 * s1Old + s0Old - (m + 1.0) * (m + 1.0) * out + m * m * in;
        }
        smoothed[i] = weighted(m, s0, s2);
    }
    return smoothed;
}

NoiseModel EstimateNoise(const std::vector<double>& counts, const std::vector<double>& smoothed) {
    NoiseModel model;
    double top = 0.0;
    for (const double y : counts) {
        top = std::max(top, std::abs(y));
    }
    if (counts.size() < 3 || top == 0.0) {
        model.scale = 0.0;
        return model;
    }
    // First with a floor far below any count, then with the floor of one count
    // of the scale found: a pattern of zeros and ones keeps its Poisson floor,
    // a normalised one gets a floor in its own units.
    const double scale = EstimateScale(counts, smoothed, top * 1e-12);
    const double floor = std::max(scale * scale, top * 1e-12);
    model.floor = floor;
    model.scale = EstimateScale(counts, smoothed, floor);
    return model;
}

}  // namespace lemvo
