#include "profile/noise_model.h"

#include <algorithm>
#include <cmath>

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

double EstimateScale(const std::vector<double>& counts, const std::vector<double>& smoothed,
                     double floor) {
    std::vector<double> z;
    z.reserve(counts.size());
    for (std::size_t i = 1; i + 1 < counts.size(); ++i) {
        const double second = counts[i - 1] - 2.0 * counts[i] + counts[i + 1];
        // Three independent points with variance σ², 4σ² and σ².
        z.push_back(second / std::sqrt(6.0 * std::max(smoothed[i], floor)));
    }
    return RobustSigma(std::move(z));
}

}  // namespace

double NoiseModel::Sigma(double level) const {
    return scale * std::sqrt(std::max(level, floor));
}

std::vector<double> SmoothCounts(const std::vector<double>& counts) {
    std::vector<double> smoothed = counts;
    static constexpr double kWeights[7] = {-2.0, 3.0, 6.0, 7.0, 6.0, 3.0, -2.0};
    for (std::size_t i = 3; i + 3 < counts.size(); ++i) {
        double sum = 0.0;
        for (std::size_t k = 0; k < 7; ++k) {
            sum += kWeights[k] * counts[i + k - 3];
        }
        smoothed[i] = sum / 21.0;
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
