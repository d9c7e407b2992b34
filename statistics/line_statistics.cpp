#include "statistics/line_statistics.h"

#include <cmath>
#include <limits>
#include <vector>

#include "statistics/student_t.h"

namespace lemvo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fieller's set {x : (a + b x)^2 <= t^2 Var(a + b x)} as a quadratic
// A x^2 + 2 B x + C <= 0. It is a finite interval only when A > 0, that is
// when the slope differs from 0 at the chosen level.
void SetSizeInterval(LineStatistics& s, double t) {
    const double vaa = s.interceptSE * s.interceptSE;
    const double vbb = s.slopeSE * s.slopeSE;
    const double vab = s.covariance;
    const double t2 = t * t;
    const double A = s.slope * s.slope - t2 * vbb;
    const double B = s.intercept * s.slope - t2 * vab;
    const double C = s.intercept * s.intercept - t2 * vaa;
    if (!(A > 0.0))
        return;
    const double root = std::sqrt(std::fmax(0.0, B * B - A * C));
    const double low = (-B - root) / A;
    const double high = (-B + root) / A;
    if (high > 0.0)
        s.meanSizeLow = s.wavelength / high;
    if (low > 0.0)
        s.meanSizeHigh = s.wavelength / low;
}

}  // namespace

LineStatistics::LineStatistics()
    : slope(kNaN),
      intercept(kNaN),
      R(kNaN),
      slopeSE(kNaN),
      interceptSE(kNaN),
      covariance(kNaN),
      residualSD(kNaN),
      x0(kNaN),
      meanSize(kNaN) {}

LineStatistics ComputeLineStatistics(std::span<const double> x, std::span<const double> y,
                                     std::span<const double> xStandardErrors, double wavelength,
                                     double confidence) {
    LineStatistics s;
    s.wavelength = wavelength;
    s.confidence = confidence;
    const std::size_t n = x.size() < y.size() ? x.size() : y.size();
    s.n = static_cast<int>(n);
    s.weighted = !xStandardErrors.empty();
    if (n < 2 || (s.weighted && xStandardErrors.size() < n))
        return s;

    auto weight = [&](std::size_t i) {
        if (!s.weighted)
            return 1.0;
        const double e = xStandardErrors[i];
        return (std::isfinite(e) && e > 0.0) ? 1.0 / (e * e) : kNaN;
    };
    // Centred sums: the x of this fit are a few thousandths, so sums of raw
    // squares would lose most digits to cancellation.
    double sw = 0.0, swx = 0.0, swy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = weight(i);
        sw += w;
        swx += w * x[i];
        swy += w * y[i];
    }
    const double xMean = swx / sw;
    const double yMean = swy / sw;
    double sxx = 0.0, sxy = 0.0, syy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = weight(i);
        const double dx = x[i] - xMean;
        const double dy = y[i] - yMean;
        sxx += w * dx * dx;
        sxy += w * dx * dy;
        syy += w * dy * dy;
    }
    // Points all at one x have no line; rounding of the mean would otherwise
    // leave a tiny Sxx and a meaningless slope.
    bool oneX = true;
    for (std::size_t i = 1; i < n; ++i) {
        oneX = oneX && x[i] == x[0];
    }
    if (oneX || !(sxx > 0.0) || !std::isfinite(sxx + syy + sxy)) {
        return s;
    }

    s.slope = sxy / sxx;
    s.intercept = yMean - s.slope * xMean;
    if (syy > 0.0)
        s.R = sxy / std::sqrt(sxx * syy);
    s.x0 = -s.intercept / s.slope;
    if (s.x0 > 0.0)
        s.meanSize = wavelength / s.x0;
    if (n < 3)
        return s;  // two points lie on their line: no scatter to judge by

    const double df = static_cast<double>(n) - 2.0;
    double sse = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double e = y[i] - (s.intercept + s.slope * x[i]);
        sse += weight(i) * e * e;
    }
    const double variance = sse / df;
    s.residualSD = std::sqrt(variance);
    s.slopeSE = std::sqrt(variance / sxx);
    s.interceptSE = std::sqrt(variance * (1.0 / sw + xMean * xMean / sxx));
    s.covariance = -xMean * variance / sxx;

    if (std::isfinite(s.R)) {
        const double r2 = s.R * s.R;
        s.rPValue = r2 >= 1.0 ? 0.0 : StudentTTwoSidedP(s.R * std::sqrt(df / (1.0 - r2)), df);
    }
    SetSizeInterval(s, StudentTCriticalValue(1.0 - confidence, df));
    return s;
}

LineStatistics ComputeFitStatistics(const BreadthQFit& fit, double wavelength,
                                    std::span<const double> xStandardErrors, double confidence) {
    const int n = FitPointCount(fit);
    std::vector<double> x, y;
    for (int k = 1; k <= n; ++k) {
        x.push_back(fit.x[static_cast<std::size_t>(k)]);
        y.push_back(fit.y[static_cast<std::size_t>(k)]);
    }
    return ComputeLineStatistics(x, y, xStandardErrors, wavelength, confidence);
}

double BetaCosThetaStandardError(float position, double breadthStandardError) {
    const double theta = static_cast<double>(position) * kPi / 360.0;
    return std::cos(theta) * breadthStandardError * kPi / 180.0;
}

double MeanSizeWith(float slope, float intercept, double wavelength) {
    const double x0 = -static_cast<double>(intercept) / GuardedSlope(slope);
    if (x0 == 0.0)
        return kNaN;
    return wavelength / x0;
}

}  // namespace lemvo
