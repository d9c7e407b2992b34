#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "profile/pattern_input.h"

namespace lemvo {

inline constexpr int kAutomaticDegree = -1;
inline constexpr int kMaxBackgroundDegree = 3;

// The background under a group of peaks: a polynomial Σ b_k u^k over the fit
// window, u = (2θ − centre) / halfWidth, of degree 0 ... 3. Its parameters
// follow the peaks' in the group fit's parameter vector; this class says how
// many there are, where they start and how the background and its derivatives
// follow from them.
class GroupBackground {
  public:
    GroupBackground() = default;
    GroupBackground(double centre, double halfWidth, int degree);

    int Degree() const { return degree_; }
    int Parameters() const { return degree_ + 1; }
    double Centre() const { return centre_; }
    double HalfWidth() const { return halfWidth_; }

    // The next richer form the automatic choice tries: one degree more.
    GroupBackground Raised() const;

    // The background at 2θ for the parameters p[0 ... Parameters()); where
    // `row` is given, also its derivatives by them, times `weight`.
    double Evaluate(const double* p, double twoTheta, double* row, double weight) const {
        const double u = (twoTheta - centre_) / halfWidth_;
        double value = 0.0;
        double power = 1.0;
        for (int k = 0; k <= degree_; ++k) {
            value += p[k] * power;
            if (row != nullptr) {
                row[k] = power * weight;
            }
            power *= u;
        }
        return value;
    }

    // Writes the starting parameters into p[0 ... Parameters()): the line
    // through the window's ends that StartLine gives, higher terms 0.
    void Start(const PatternInput& pattern, std::size_t first, std::size_t last, double* p) const;
    // Straight-line least squares b0 + b1·u through the first and last fifth
    // of the window, where the peaks contribute least.
    void StartLine(const PatternInput& pattern, std::size_t first, std::size_t last, double& b0,
                   double& b1) const;

    // The fitted background: its parameters kept, then evaluated at any 2θ.
    void Keep(const double* p);
    const std::vector<double>& Coefficients() const { return coefficients_; }
    double Evaluate(double twoTheta) const;

  private:
    double centre_ = 0.0;
    double halfWidth_ = 1.0;
    int degree_ = 1;
    std::vector<double> coefficients_;
};

// The residual variance an F-test divides by: that of the better model, but
// never below a floor far under any counting noise, so that in counts without
// noise a change in the last digits is not taken for a better fit.
double ResidualVariance(double chiSquare, int freedom);

// The group fitted with a given background, as the automatic choice asks for
// it: `fit` gives the minimum's χ² (NaN where it did not converge), `keep`
// makes the last fit the group's choice.
struct BackgroundTrials {
    std::function<double(const GroupBackground&)> fit;
    std::function<void()> keep;
};

// The automatic choice of the background: from `form`, fitted with χ²
// `chiSquare`, each richer form is kept only where it lowers χ² clearly (the
// F-test at the 1 % level) while at least 10 residual degrees of freedom
// remain (`points` less the peaks' and the background's parameters). Each
// added term correlates with the tails and costs the breadth precision, but a
// curved background taken for a straight one biases it. Returns the form kept.
GroupBackground ChooseBackground(GroupBackground form, double chiSquare, int points,
                                 int peakParameters, const BackgroundTrials& trials);

}  // namespace lemvo
