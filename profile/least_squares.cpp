#include "profile/least_squares.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lemvo {

void NormalEquations::Reset(int parameters) {
    if (parameters != parameters_ || block_.cols() != kBlock) {
        parameters_ = parameters;
        block_.resize(parameters, kBlock);
        residuals_.resize(kBlock);
        normal_.resize(parameters, parameters);
        gradient_.resize(parameters);
    }
    normal_.setZero();
    gradient_.setZero();
    used_ = 0;
    symmetric_ = false;
    chiSquare_ = 0.0;
}

void NormalEquations::Flush() {
    if (used_ == 0) {
        return;
    }
    const auto rows = block_.leftCols(used_);
    normal_.selfadjointView<Eigen::Lower>().rankUpdate(rows);
    gradient_.noalias() += rows * residuals_.head(used_);
    used_ = 0;
}

const Eigen::MatrixXd& NormalEquations::Normal() {
    Flush();
    if (!symmetric_) {
        normal_.triangularView<Eigen::StrictlyUpper>() = normal_.transpose();
        symmetric_ = true;
    }
    return normal_;
}

bool NormalEquations::Finite() {
    Flush();
    return std::isfinite(chiSquare_) && normal_.diagonal().allFinite();
}

const Eigen::VectorXd& NormalEquations::Gradient() {
    Flush();
    return gradient_;
}

namespace {

// Nielsen's damping: the first steps nearly Gauss–Newton, μ shrunk after a
// step the linear model predicted well and doubled (then quadrupled, …) after
// each step that did not lower χ².
constexpr double kStartDamping = 1e-3;
// A damping this large makes every step vanish against the parameters: the
// minimum is as good as floating point gets.
constexpr double kMaxDamping = 1e32;

}  // namespace

LeastSquaresResult MinimiseLeastSquares(const NormalEquationsModel& model,
                                        const Eigen::VectorXd& start,
                                        const std::vector<bool>& fixed,
                                        const LeastSquaresSettings& settings) {
    const int all = model.Parameters();
    std::vector<int> free;
    for (int k = 0; k < all; ++k) {
        if (fixed.empty() || !fixed[static_cast<std::size_t>(k)]) {
            free.push_back(k);
        }
    }
    const auto count = static_cast<Eigen::Index>(free.size());

    LeastSquaresResult result;
    result.p = start;
    NormalEquations sums(all);
    NormalEquations trialSums(all);
    result.evaluations = 1;
    if (!model.Sum(result.p, sums)) {
        return result;
    }
    result.chiSquare = sums.ChiSquare();

    // The work of every iteration, made once.
    Eigen::MatrixXd normal(count, count);
    Eigen::VectorXd gradient(count);
    Eigen::VectorXd scale = Eigen::VectorXd::Zero(count);
    Eigen::MatrixXd damped(count, count);
    Eigen::VectorXd step(count);
    Eigen::VectorXd curvature(count);
    Eigen::VectorXd trial(all);
    Eigen::LDLT<Eigen::MatrixXd> solver(count);
    const auto takeSums = [&] {
        const Eigen::MatrixXd& whole = sums.Normal();
        const Eigen::VectorXd& wholeGradient = sums.Gradient();
        for (Eigen::Index a = 0; a < count; ++a) {
            gradient[a] = wholeGradient[free[a]];
            for (Eigen::Index b = 0; b < count; ++b) {
                normal(a, b) = whole(free[a], free[b]);
            }
            // A parameter the points do not depend on yet keeps the unit scale.
            const double diagonal = normal(a, a);
            scale[a] = std::max(scale[a], diagonal > 0.0 ? diagonal : 1.0);
        }
    };
    takeSums();

    // Every stop from here has the sums at p.
    const auto stop = [&](LeastSquaresStop why) {
        result.stop = why;
        result.normal = sums.Normal();
        return result;
    };
    double damping = kStartDamping;
    double growth = 2.0;
    while (true) {
        if (count == 0 || result.chiSquare == 0.0 || gradient.isZero(0.0)) {
            return stop(LeastSquaresStop::kConverged);
        }
        if (result.evaluations >= settings.maxEvaluations) {
            return stop(LeastSquaresStop::kExhausted);
        }
        damped = normal;
        damped.diagonal() += damping * scale;
        solver.compute(damped);
        if (solver.info() != Eigen::Success || !(solver.vectorD().array() > 0.0).all()) {
            damping *= growth;
            growth *= 2.0;
            if (damping > kMaxDamping) {
                return stop(LeastSquaresStop::kConverged);
            }
            continue;
        }
        step = solver.solve(gradient);
        step = -step;
        const double stepNorm = (scale.array().sqrt() * step.array()).matrix().norm();
        double parameterNorm = 0.0;
        for (Eigen::Index a = 0; a < count; ++a) {
            parameterNorm += scale[a] * result.p[free[a]] * result.p[free[a]];
        }
        parameterNorm = std::sqrt(parameterNorm);
        if (!std::isfinite(stepNorm) ||
            stepNorm <= settings.stepTolerance * (parameterNorm + settings.stepTolerance)) {
            return stop(LeastSquaresStop::kConverged);
        }
        trial = result.p;
        for (Eigen::Index a = 0; a < count; ++a) {
            trial[free[a]] += step[a];
        }
        // The sums at the trial, which the next step needs if it is taken:
        // near a minimum nearly every step is, so χ² alone would mostly be
        // computed twice.
        ++result.evaluations;
        trialSums.Reset(all);
        // A trial the model cannot evaluate is a step too far, like one that
        // raises χ².
        const bool finite = model.Sum(trial, trialSums) && std::isfinite(trialSums.ChiSquare());
        const double trialChiSquare = trialSums.ChiSquare();
        // |r + J·h|² = χ² + 2·hᵀJᵀr + hᵀJᵀJ·h.
        curvature.noalias() = normal * step;
        const double predicted = -(2.0 * step.dot(gradient) + step.dot(curvature));
        const double actual = result.chiSquare - trialChiSquare;
        if (finite && actual > 0.0 && predicted > 0.0) {
            const double previous = result.chiSquare;
            const double ratio = actual / predicted;
            result.p = trial;
            std::swap(sums, trialSums);
            result.chiSquare = sums.ChiSquare();
            takeSums();
            const double cube = (2.0 * ratio - 1.0) * (2.0 * ratio - 1.0) * (2.0 * ratio - 1.0);
            damping *= std::max(1.0 / 3.0, 1.0 - cube);
            growth = 2.0;
            const double enough =
                std::max(settings.reductionTolerance * previous, settings.chiSquareResolution);
            if (actual <= enough && predicted <= enough && ratio <= 2.0) {
                return stop(LeastSquaresStop::kConverged);
            }
        } else {
            damping *= growth;
            growth *= 2.0;
            if (damping > kMaxDamping) {
                return stop(LeastSquaresStop::kConverged);
            }
        }
    }
}

}  // namespace lemvo
