#include "profile/group_background.h"

#include <algorithm>
#include <cmath>

namespace lemvo {

namespace {

// χ²(1) at 0.99: the F-test's critical value for one more background
// coefficient at the 1 % level, many residual degrees of freedom.
constexpr double kBackgroundCriticalValue = 6.635;

bool ClearlyBetter(double chiSquare, double richerChiSquare, int freedom) {
    return richerChiSquare < chiSquare &&
           (chiSquare - richerChiSquare) / ResidualVariance(richerChiSquare, freedom) >
               kBackgroundCriticalValue;
}

}  // namespace

GroupBackground::GroupBackground(double centre, double halfWidth, int degree)
    : centre_(centre), halfWidth_(halfWidth), degree_(degree) {}

GroupBackground GroupBackground::Raised() const {
    return GroupBackground(centre_, halfWidth_, degree_ + 1);
}

void GroupBackground::StartLine(const PatternInput& pattern, std::size_t first, std::size_t last,
                                double& b0, double& b1) const {
    const std::size_t n = last - first + 1;
    const std::size_t edge = std::max<std::size_t>(2, n / 5);
    double su = 0.0, sy = 0.0, suu = 0.0, suy = 0.0;
    int count = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (i - first >= edge && last - i >= edge) {
            continue;
        }
        const double u = (pattern.twoTheta[i] - centre_) / halfWidth_;
        const double y = pattern.counts[i];
        su += u;
        sy += y;
        suu += u * u;
        suy += u * y;
        ++count;
    }
    const double denominator = count * suu - su * su;
    b1 = denominator > 0.0 ? (count * suy - su * sy) / denominator : 0.0;
    b0 = (sy - b1 * su) / count;
}

void GroupBackground::Start(const PatternInput& pattern, std::size_t first, std::size_t last,
                            double* p) const {
    double b0 = 0.0, b1 = 0.0;
    StartLine(pattern, first, last, b0, b1);
    std::fill(p, p + Parameters(), 0.0);
    p[0] = b0;
    if (Parameters() >= 2) {
        p[1] = b1;
    }
}

void GroupBackground::Keep(const double* p) {
    coefficients_.assign(p, p + Parameters());
}

double GroupBackground::Evaluate(double twoTheta) const {
    const double u = (twoTheta - centre_) / halfWidth_;
    double value = 0.0;
    double power = 1.0;
    for (const double b : coefficients_) {
        value += b * power;
        power *= u;
    }
    return value;
}

double ResidualVariance(double chiSquare, int freedom) {
    constexpr double kFloor = 1e-4;
    return std::max(chiSquare / freedom, kFloor);
}

GroupBackground ChooseBackground(GroupBackground form, double chiSquare, int points,
                                 int peakParameters, const BackgroundTrials& trials) {
    while (form.Degree() < kMaxBackgroundDegree) {
        const GroupBackground richer = form.Raised();
        const int freedom = points - peakParameters - richer.Parameters();
        if (freedom < 10) {
            break;
        }
        const double richerChiSquare = trials.fit(richer);
        if (!ClearlyBetter(chiSquare, richerChiSquare, freedom)) {
            break;
        }
        trials.keep();
        form = richer;
        chiSquare = richerChiSquare;
    }
    return form;
}

}  // namespace lemvo
