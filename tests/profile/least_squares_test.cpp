#include "profile/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lemvo {
namespace {

// y = A·exp(−x/τ) + c at x = 0 … 10, with the residuals weighted by 1/σ; the
// parameters are A, ln τ and c.
class DecayModel : public NormalEquationsModel {
  public:
    DecayModel(std::vector<double> x, std::vector<double> y, double sigma)
        : x_(std::move(x)), y_(std::move(y)), sigma_(sigma) {}

    int Parameters() const override { return 3; }
    bool Sum(const Eigen::VectorXd& p, NormalEquations& sums) const override {
        for (std::size_t i = 0; i < x_.size(); ++i) {
            sums.Add(Residual(p, i, sums.NextRow()));
        }
        return std::isfinite(sums.ChiSquare());
    }
    // The whole Jacobian and residual vector, as a direct solution needs them.
    void Whole(const Eigen::VectorXd& p, Eigen::MatrixXd& jacobian, Eigen::VectorXd& r) const {
        jacobian.resize(static_cast<Eigen::Index>(x_.size()), 3);
        r.resize(static_cast<Eigen::Index>(x_.size()));
        for (std::size_t i = 0; i < x_.size(); ++i) {
            double row[3];
            r[static_cast<Eigen::Index>(i)] = Residual(p, i, row);
            for (int k = 0; k < 3; ++k) {
                jacobian(static_cast<Eigen::Index>(i), k) = row[k];
            }
        }
    }

  private:
    double Residual(const Eigen::VectorXd& p, std::size_t i, double* row) const {
        const double tau = std::exp(p[1]);
        const double e = std::exp(-x_[i] / tau);
        row[0] = e / sigma_;
        row[1] = p[0] * e * x_[i] / tau / sigma_;
        row[2] = 1.0 / sigma_;
        return (p[0] * e + p[2] - y_[i]) / sigma_;
    }

    std::vector<double> x_;
    std::vector<double> y_;
    double sigma_;
};

DecayModel MakeDecay(int points, double amplitude, double tau, double offset) {
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 0; i < points; ++i) {
        x.push_back(10.0 * i / std::max(points - 1, 1));
        // A fixed wobble stands in for noise, so the minimum is not exact.
        y.push_back(amplitude * std::exp(-x.back() / tau) + offset + 0.01 * std::sin(7.0 * i));
    }
    return DecayModel(x, y, 0.05);
}

// The sums gathered in blocks equal JᵀJ, Jᵀr and rᵀr of the whole Jacobian,
// for point counts below, at and beyond one block.
TEST(NormalEquationsTest, BlockedSumsEqualTheWholeJacobiansProducts) {
    for (const int points : {1, 63, 64, 65, 1000}) {
        SCOPED_TRACE(points);
        const DecayModel model = MakeDecay(points, 3.0, 2.0, 1.0);
        const Eigen::Vector3d p(2.5, std::log(1.5), 0.8);
        NormalEquations sums(3);
        ASSERT_TRUE(model.Sum(p, sums));
        Eigen::MatrixXd jacobian;
        Eigen::VectorXd r;
        model.Whole(p, jacobian, r);
        const Eigen::MatrixXd normal = jacobian.transpose() * jacobian;
        const Eigen::VectorXd gradient = jacobian.transpose() * r;
        // Sums in another order agree to rounding.
        EXPECT_LT((sums.Normal() - normal).norm(), 1e-12 * normal.norm());
        EXPECT_LT((sums.Gradient() - gradient).norm(), 1e-12 * gradient.norm());
        EXPECT_NEAR(sums.ChiSquare(), r.squaredNorm(), 1e-12 * r.squaredNorm());
    }
}

// The minimum is where the gradient vanishes: the Gauss–Newton step from it,
// solved directly from the whole Jacobian by QR, is nothing.
TEST(LeastSquaresTest, ReachesTheMinimumFromAFarStart) {
    const DecayModel model = MakeDecay(500, 3.0, 2.0, 1.0);
    const LeastSquaresResult result = MinimiseLeastSquares(
        model, Eigen::Vector3d(1.0, std::log(6.0), 0.0), {}, LeastSquaresSettings{});
    ASSERT_EQ(result.stop, LeastSquaresStop::kConverged);
    // The wobble moves the minimum by far less than this from the truths.
    EXPECT_NEAR(result.p[0], 3.0, 0.01);
    EXPECT_NEAR(std::exp(result.p[1]), 2.0, 0.01);
    EXPECT_NEAR(result.p[2], 1.0, 0.01);
    Eigen::MatrixXd jacobian;
    Eigen::VectorXd r;
    model.Whole(result.p, jacobian, r);
    const Eigen::VectorXd step = jacobian.colPivHouseholderQr().solve(-r);
    EXPECT_LT(step.cwiseAbs().maxCoeff(), 1e-7);
    EXPECT_NEAR(result.chiSquare, r.squaredNorm(), 1e-12 * r.squaredNorm());
    // The errors take JᵀJ from the result: it is the sums at p, to the bit.
    NormalEquations sums(3);
    ASSERT_TRUE(model.Sum(result.p, sums));
    EXPECT_EQ(result.normal, sums.Normal());
}

// A held parameter keeps its value exactly; the others reach the minimum of
// the model with it held, where their part of the gradient vanishes.
TEST(LeastSquaresTest, HeldParametersStayAtTheirStart) {
    const DecayModel model = MakeDecay(300, 3.0, 2.0, 1.0);
    const Eigen::Vector3d start(1.0, std::log(4.0), 1.2);
    const LeastSquaresResult result =
        MinimiseLeastSquares(model, start, {false, false, true}, LeastSquaresSettings{});
    ASSERT_EQ(result.stop, LeastSquaresStop::kConverged);
    EXPECT_EQ(result.p[2], 1.2);
    NormalEquations sums(3);
    ASSERT_TRUE(model.Sum(result.p, sums));
    const Eigen::VectorXd gradient = sums.Gradient();
    const Eigen::MatrixXd normal = sums.Normal();
    // The cosine between the residuals and each free column of J: its square
    // is the share of χ² a step along that column could still remove, which
    // the stop leaves below the reduction tolerance of about 1.5e-8.
    EXPECT_LT(std::abs(gradient[0]) / std::sqrt(normal(0, 0) * result.chiSquare), 1.5e-4);
    EXPECT_LT(std::abs(gradient[1]) / std::sqrt(normal(1, 1) * result.chiSquare), 1.5e-4);
    EXPECT_GT(std::abs(gradient[2]) / std::sqrt(normal(2, 2) * result.chiSquare), 1e-3);
}

TEST(LeastSquaresTest, SaysWhyItStopsShort) {
    const DecayModel model = MakeDecay(100, 3.0, 2.0, 1.0);
    LeastSquaresSettings few;
    few.maxEvaluations = 2;
    const LeastSquaresResult exhausted =
        MinimiseLeastSquares(model, Eigen::Vector3d(1.0, std::log(6.0), 0.0), {}, few);
    EXPECT_EQ(exhausted.stop, LeastSquaresStop::kExhausted);
    EXPECT_EQ(exhausted.evaluations, 2);
    EXPECT_TRUE(std::isfinite(exhausted.chiSquare));
    NormalEquations sums(3);
    ASSERT_TRUE(model.Sum(exhausted.p, sums));
    EXPECT_EQ(exhausted.normal, sums.Normal());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const LeastSquaresResult notFinite =
        MinimiseLeastSquares(model, Eigen::Vector3d(nan, 0.0, 0.0), {}, LeastSquaresSettings{});
    EXPECT_EQ(notFinite.stop, LeastSquaresStop::kNotFinite);
    EXPECT_EQ(notFinite.normal.size(), 0);
}

}  // namespace
}  // namespace lemvo
