#include "profile/group_background.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/Dense>

namespace lemvo {

namespace {

// χ²(k) at 0.99 divided by k: the F-test's critical value per parameter for k
// added background parameters at the 1 % level, many residual degrees of
// freedom.
double CriticalValue(int added) {
    static constexpr double kQuantile[] = {6.635, 9.210, 11.345, 13.277, 15.086};
    const int k = std::clamp(added, 1, 5);
    return kQuantile[k - 1] / k;
}

// Whether a background with `added` more parameters than another (χ²
// `chiSquare`) fits clearly better with `richerChiSquare`; one with no more
// parameters needs only to fit better.
bool ClearlyBetter(double chiSquare, double richerChiSquare, int added, int freedom) {
    if (added <= 0) {
        return richerChiSquare < chiSquare;
    }
    if (added == 1) {
        return richerChiSquare < chiSquare &&
               (chiSquare - richerChiSquare) / ResidualVariance(richerChiSquare, freedom) >
                   CriticalValue(1);
    }
    return richerChiSquare < chiSquare &&
           (chiSquare - richerChiSquare) / added / ResidualVariance(richerChiSquare, freedom) >
               CriticalValue(added);
}

// The starting parameters of form.Raised() from those of `form`: the new
// coefficient 0, the rise's as they were.
std::vector<double> RaisedStart(const GroupBackground& form, const std::vector<double>& start) {
    std::vector<double> raised(start);
    raised.insert(raised.begin() + form.Degree() + 1, 0.0);
    return raised;
}

// Lengths of a rise tried for its start, from the shortest to the longest
// allowed, evenly spaced in their logarithm.
constexpr int kStartLengths = 8;

// Shortest and longest rise over a window, in window widths: a shorter one
// falls off within a peak's width (about a tenth of the window) and trades
// with the peak's tail; a longer one is a gentle curve the polynomial gives.
constexpr double kShortestRise = 1.0 / 16.0;
constexpr double kLongestRise = 1.0;

// A length's place between its bounds below which, or above one less it, the
// length sits at its bound.
constexpr double kAtBound = 0.01;

}  // namespace

GroupBackground::GroupBackground(double centre, double halfWidth, int degree)
    : centre_(centre), halfWidth_(halfWidth), degree_(degree) {}

GroupBackground GroupBackground::Raised() const {
    GroupBackground raised = *this;
    ++raised.degree_;
    raised.coefficients_.clear();
    return raised;
}

GroupBackground GroupBackground::WithRise() const {
    GroupBackground rise = *this;
    rise.rise_ = true;
    rise.riseStart_ = centre_ - halfWidth_;
    rise.shortest_ = kShortestRise * 2.0 * halfWidth_;
    rise.longest_ = kLongestRise * 2.0 * halfWidth_;
    rise.coefficients_.clear();
    return rise;
}

double GroupBackground::EvaluateRise(const double* p, const RiseTerms& rise, double twoTheta,
                                     double* row, double weight) const {
    const double share = rise.share;
    const double length = rise.length;
    const double distance = twoTheta - riseStart_;
    const double decay = std::exp(-distance / length);
    if (row != nullptr) {
        row[0] = decay * weight;
        row[1] = p[0] * decay * distance / (length * length) * (longest_ - shortest_) * share *
                 (1.0 - share) * weight;
    }
    return p[0] * decay;
}

bool GroupBackground::RiseAtBound(const double* p) const {
    if (!rise_) {
        return false;
    }
    const double share = 1.0 / (1.0 + std::exp(-p[degree_ + 2]));
    return !(share > kAtBound && share < 1.0 - kAtBound);
}

double GroupBackground::RiseLength() const {
    if (!rise_ || coefficients_.size() != static_cast<std::size_t>(Parameters())) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return Length(coefficients_[static_cast<std::size_t>(degree_) + 2]);
}

bool GroupBackground::StartRise(const PatternInput& pattern, std::size_t first, std::size_t last,
                                const std::vector<double>& peaks, double* p) const {
    const int terms = degree_ + 1;
    const auto n = static_cast<Eigen::Index>(last - first + 1);
    if (!rise_ || peaks.size() != static_cast<std::size_t>(n) || n <= terms + 2) {
        return false;
    }
    // The polynomial's columns and the rest of the counts, weighted as the
    // fit weighs them.
    Eigen::MatrixXd basis(n, terms + 1);
    Eigen::VectorXd rest(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const std::size_t at = first + static_cast<std::size_t>(i);
        const double w = 1.0 / std::sqrt(std::max(pattern.counts[at], 1.0));
        const double u = (pattern.twoTheta[at] - centre_) / halfWidth_;
        double power = 1.0;
        for (int k = 0; k < terms; ++k) {
            basis(i, k) = power * w;
            power *= u;
        }
        rest[i] = (pattern.counts[at] - peaks[static_cast<std::size_t>(i)]) * w;
    }
    const auto solve = [&](Eigen::Index columns, Eigen::VectorXd& solution) {
        const auto part = basis.leftCols(columns);
        solution = part.colPivHouseholderQr().solve(rest);
        return (part * solution - rest).squaredNorm();
    };
    Eigen::VectorXd solution;
    const double without = solve(terms, solution);
    double best = std::numeric_limits<double>::infinity();
    Eigen::VectorXd bestSolution;
    double bestLogit = 0.0;
    for (int step = 0; step < kStartLengths; ++step) {
        const double share = (step + 0.5) / kStartLengths;
        const double length = shortest_ * std::pow(longest_ / shortest_, share);
        for (Eigen::Index i = 0; i < n; ++i) {
            const std::size_t at = first + static_cast<std::size_t>(i);
            const double w = 1.0 / std::sqrt(std::max(pattern.counts[at], 1.0));
            basis(i, terms) = std::exp(-(pattern.twoTheta[at] - riseStart_) / length) * w;
        }
        const double chiSquare = solve(terms + 1, solution);
        if (chiSquare < best && solution[terms] > 0.0) {
            best = chiSquare;
            bestSolution = solution;
            const double place = (length - shortest_) / (longest_ - shortest_);
            bestLogit = std::log(place / (1.0 - place));
        }
    }
    const int freedom = static_cast<int>(n) - terms - 2;
    if (bestSolution.size() == 0 || !ClearlyBetter(without, best, 2, freedom)) {
        return false;
    }
    for (int k = 0; k <= terms; ++k) {
        p[k] = bestSolution[k];
    }
    p[terms + 1] = bestLogit;
    return true;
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
    if (coefficients_.size() != static_cast<std::size_t>(Parameters())) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return Evaluate(coefficients_.data(), twoTheta, nullptr, 1.0);
}

double ResidualVariance(double chiSquare, int freedom) {
    constexpr double kFloor = 1e-4;
    return std::max(chiSquare / freedom, kFloor);
}

namespace {

// Raises the degree of `form` (fitted with χ² `chiSquare` from `start`) while
// that fits clearly better, each richer form fitted from `start` with the
// new coefficient 0.
void RaiseDegree(const BackgroundStart& from, const BackgroundTrials& trials, GroupBackground& form,
                 double& chiSquare, std::vector<double>& start) {
    const int points = static_cast<int>(from.last - from.first + 1);
    while (form.Degree() < kMaxBackgroundDegree) {
        const GroupBackground richer = form.Raised();
        const int freedom = points - from.peakParameters - richer.Parameters();
        if (freedom < 10) {
            break;
        }
        std::vector<double> richerStart = RaisedStart(form, start);
        std::vector<double> fitted = richerStart;
        const double richerChiSquare = trials.fit(richer, fitted);
        if (!ClearlyBetter(chiSquare, richerChiSquare, 1, freedom) ||
            richer.RiseAtBound(fitted.data())) {
            break;
        }
        trials.keep();
        form = richer;
        chiSquare = richerChiSquare;
        start = std::move(richerStart);
    }
}

}  // namespace

GroupBackground ChooseBackground(const BackgroundStart& from, const BackgroundTrials& trials) {
    GroupBackground form = from.form;
    double chiSquare = from.chiSquare;
    std::vector<double> start = from.start;
    RaiseDegree(from, trials, form, chiSquare, start);
    if (!trials.peaks || from.form.HasRise()) {
        return form;
    }
    const GroupBackground rise = GroupBackground(form.Centre(), form.HalfWidth(), 1).WithRise();
    const int points = static_cast<int>(from.last - from.first + 1);
    const int freedom = points - from.peakParameters - rise.Parameters();
    if (freedom < 10) {
        return form;
    }
    std::vector<double> riseStart(static_cast<std::size_t>(rise.Parameters()));
    // Where the polynomial's peaks took the rise into their tails, the
    // counts less the search's peaks may still show it.
    if (!rise.StartRise(*from.pattern, from.first, from.last, trials.peaks(), riseStart.data()) &&
        !(trials.startPeaks && rise.StartRise(*from.pattern, from.first, from.last,
                                              trials.startPeaks(), riseStart.data()))) {
        return form;
    }
    std::vector<double> fitted = riseStart;
    const double riseChiSquare = trials.fit(rise, fitted);
    // Against a polynomial with fewer parameters the rise has to fit clearly
    // better; against one with as many or more (a cubic), it is the form a
    // low-angle background has and stays unless the polynomial fits clearly
    // better, as if it had a parameter more.
    const int added = rise.Parameters() - form.Parameters();
    const bool kept = added > 0
                          ? ClearlyBetter(chiSquare, riseChiSquare, added, freedom)
                          : std::isfinite(riseChiSquare) &&
                                !ClearlyBetter(riseChiSquare, chiSquare, 1,
                                               points - from.peakParameters - form.Parameters());
    if (!kept || rise.RiseAtBound(fitted.data())) {
        return form;
    }
    trials.keep();
    GroupBackground chosen = rise;
    double chosenChiSquare = riseChiSquare;
    RaiseDegree(from, trials, chosen, chosenChiSquare, riseStart);
    return chosen;
}

}  // namespace lemvo
