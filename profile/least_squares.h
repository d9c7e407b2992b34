#pragma once

#include <vector>

#include <Eigen/Dense>

namespace lemvo {

// The normal equations JᵀJ·h = −Jᵀr of a weighted least-squares problem and
// its χ² = Σ r², summed point by point as a model evaluates each point's
// residual r and derivatives (one row of J), so that the n × p Jacobian is
// never held. Rows are gathered in small blocks and added as one rank update,
// which keeps the sums fast for the few dozen parameters of a peak group; the
// block is the only work array, sized once per parameter count.
class NormalEquations {
  public:
    explicit NormalEquations(int parameters = 0) { Reset(parameters); }

    // Starts new sums for `parameters` parameters.
    void Reset(int parameters);
    int Parameters() const { return parameters_; }

    // The row of derivatives to fill for the next point; Add() takes it.
    double* NextRow() { return block_.col(used_).data(); }
    void Add(double residual) {
        residuals_[used_] = residual;
        chiSquare_ += residual * residual;
        if (++used_ == kBlock) {
            Flush();
        }
    }

    // The sums of the points added since Reset(): JᵀJ (both triangles), Jᵀr, Σ r².
    const Eigen::MatrixXd& Normal();
    const Eigen::VectorXd& Gradient();
    double ChiSquare() const { return chiSquare_; }
    // Whether every residual and derivative added was a finite number: one
    // that is not makes χ² or a diagonal element of JᵀJ not finite.
    bool Finite();

  private:
    static constexpr int kBlock = 64;
    void Flush();

    int parameters_ = 0;
    int used_ = 0;
    bool symmetric_ = false;
    double chiSquare_ = 0.0;
    Eigen::MatrixXd block_;  // a column per point
    Eigen::VectorXd residuals_;
    Eigen::MatrixXd normal_;
    Eigen::VectorXd gradient_;
};

// A least-squares problem as the minimiser sees it: the normal equations
// summed over every point. Every trial point gets them: nearly every step is
// taken, and the next step needs them there.
class NormalEquationsModel {
  public:
    virtual ~NormalEquationsModel() = default;
    virtual int Parameters() const = 0;
    // Fills `sums` (already Reset to Parameters()) at p; false where a
    // residual or a derivative is not a finite number.
    virtual bool Sum(const Eigen::VectorXd& p, NormalEquations& sums) const = 0;
};

struct LeastSquaresSettings {
    int maxEvaluations = 400;  // of the model, the start included
    // Converged when one step lowers χ² by less than this share of it (and
    // the linear model promises no more), or when the step is this small
    // against the scaled parameters: the square root of the double's epsilon.
    double reductionTolerance = 1.4901161193847656e-08;
    double stepTolerance = 1.4901161193847656e-08;
    // Converged, too, when a step lowers χ² by less than this and the linear
    // model promises no more: a change the data cannot tell from none. With
    // residuals weighted by their noise a χ² change of 1 moves a parameter by
    // its σ, so a small share of 1 (0, the default, leaves only the relative
    // test). In a curved valley the steps otherwise creep on for dozens of
    // iterations, each gaining a few hundredths.
    double chiSquareResolution = 0.0;
};

enum class LeastSquaresStop {
    kConverged,  // at a minimum, as well as floating point can tell
    kExhausted,  // the evaluations ran out before
    kNotFinite,  // the model left the range of finite numbers
};

struct LeastSquaresResult {
    LeastSquaresStop stop = LeastSquaresStop::kNotFinite;
    Eigen::VectorXd p;
    double chiSquare = 0.0;  // at p
    // JᵀJ at p over every parameter, held or not (both triangles), as the
    // last evaluation summed it, for the errors; empty where p could not be
    // evaluated.
    Eigen::MatrixXd normal;
    int evaluations = 0;
};

// Levenberg–Marquardt on the normal equations: each step solves
// (JᵀJ + μ·D)·h = −Jᵀr for the free parameters, D the largest diagonal of JᵀJ
// met so far (so that the damping follows each parameter's scale), and μ
// adapts to how well the linear model predicted the reduction. Parameters
// marked in `fixed` (empty: none) stay at their start. A trial the model
// cannot evaluate counts as a step too far. The work arrays are made once per
// call and reused by every iteration.
LeastSquaresResult MinimiseLeastSquares(const NormalEquationsModel& model,
                                        const Eigen::VectorXd& start,
                                        const std::vector<bool>& fixed,
                                        const LeastSquaresSettings& settings);

}  // namespace lemvo
