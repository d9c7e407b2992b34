#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "profile/pattern_input.h"

namespace lemvo {

inline constexpr int kAutomaticDegree = -1;
inline constexpr int kMaxBackgroundDegree = 3;

// The background under a group of peaks: a polynomial Σ b_k u^k over the fit
// window, u = (2θ − centre) / halfWidth, of degree 0 ... 3, and where the
// window shows one, a low-angle rise a · exp(−(2θ − start) / length) on top,
// `start` the window's first angle and `length` bounded to what a rise over
// this window can be told from a peak's tail or from the polynomial. Its
// parameters follow the peaks' in the group fit's parameter vector: b_0 ...
// b_degree, then for the rise a and the logit of the length's place between
// its bounds. This class says how many there are, where they start and how the
// background and its derivatives follow from them.
class GroupBackground {
  public:
    GroupBackground() = default;
    GroupBackground(double centre, double halfWidth, int degree);

    int Degree() const { return degree_; }
    bool HasRise() const { return rise_; }
    int Parameters() const { return degree_ + 1 + (rise_ ? 2 : 0); }
    double Centre() const { return centre_; }
    double HalfWidth() const { return halfWidth_; }

    // One degree more, the rise kept.
    GroupBackground Raised() const;
    // The same polynomial with a rise that starts at the window's low end.
    GroupBackground WithRise() const;

    // What every point's value takes from the rise's parameters: a fit
    // works it out once per evaluation instead of once per point.
    struct RiseTerms {
        double share = 0.0;  // the length's place between its bounds
        double length = 1.0;
    };
    RiseTerms PrepareRise(const double* p) const {
        RiseTerms terms;
        if (rise_) {
            terms.share = 1.0 / (1.0 + std::exp(-p[degree_ + 2]));
            terms.length = shortest_ + (longest_ - shortest_) * terms.share;
        }
        return terms;
    }

    // The background at 2θ for the parameters p[0 ... Parameters()); where
    // `row` is given, also its derivatives by them, times `weight`.
    double Evaluate(const double* p, double twoTheta, double* row, double weight) const {
        return Evaluate(p, PrepareRise(p), twoTheta, row, weight);
    }
    // The same with the rise's terms prepared from p.
    double Evaluate(const double* p, const RiseTerms& rise, double twoTheta, double* row,
                    double weight) const {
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
        if (rise_) {
            value += EvaluateRise(p + degree_ + 1, rise, twoTheta,
                                  row != nullptr ? row + degree_ + 1 : nullptr, weight);
        }
        return value;
    }

    // Writes the starting parameters into p[0 ... Parameters()): the line
    // through the window's ends that StartLine gives, higher terms 0, no rise.
    void Start(const PatternInput& pattern, std::size_t first, std::size_t last, double* p) const;
    // Straight-line least squares b0 + b1·u through the first and last fifth
    // of the window, where the peaks contribute least.
    void StartLine(const PatternInput& pattern, std::size_t first, std::size_t last, double& b0,
                   double& b1) const;
    // For a form with a rise: the starting parameters from the counts less
    // `peaks` (the peaks' counts over the window), by weighted linear least
    // squares at each of a ladder of lengths, the best kept. True where that
    // rise is clearly there (positive, and lowering χ² by the test the
    // choice uses); false, p untouched, where the window shows none.
    bool StartRise(const PatternInput& pattern, std::size_t first, std::size_t last,
                   const std::vector<double>& peaks, double* p) const;
    // Whether the rise's length in p sits at a bound: the data asked for a
    // rise steeper or flatter than it may be, so this form does not describe
    // the window.
    bool RiseAtBound(const double* p) const;

    // The fitted background: its parameters kept, then evaluated at any 2θ.
    void Keep(const double* p);
    const std::vector<double>& Coefficients() const { return coefficients_; }
    double Evaluate(double twoTheta) const;
    // The fitted rise's length (°2θ); NaN without a rise.
    double RiseLength() const;

  private:
    double Length(double logit) const {
        return shortest_ + (longest_ - shortest_) / (1.0 + std::exp(-logit));
    }
    double EvaluateRise(const double* p, const RiseTerms& rise, double twoTheta, double* row,
                        double weight) const;

    double centre_ = 0.0;
    double halfWidth_ = 1.0;
    int degree_ = 1;
    bool rise_ = false;
    double riseStart_ = 0.0;  // °2θ: the window's low end
    double shortest_ = 0.0;   // °2θ: the bounds of the rise's length
    double longest_ = 0.0;
    std::vector<double> coefficients_;
};

// The residual variance an F-test divides by: that of the better model, but
// never below a floor far under any counting noise, so that in counts without
// noise a change in the last digits is not taken for a better fit.
double ResidualVariance(double chiSquare, int freedom);

// The group fitted with a given background, as the automatic choice asks for
// it. `fit` takes the background's starting parameters and gives back the
// minimum's (the peaks start where the search put them) and returns its χ²,
// NaN where it did not converge; `keep` makes the last fit the group's
// choice; `peaks` gives the counts of the kept choice's peaks over the window.
struct BackgroundTrials {
    std::function<double(const GroupBackground&, std::vector<double>&)> fit;
    std::function<void()> keep;
    std::function<std::vector<double>()> peaks;
    // The peaks as the search started them, over the window; optional.
    std::function<std::vector<double>()> startPeaks;
};

// The window of the group fit and its first fit, where the choice starts.
struct BackgroundStart {
    const PatternInput* pattern = nullptr;
    std::size_t first = 0;
    std::size_t last = 0;
    int peakParameters = 0;
    GroupBackground form;       // the background of the first fit
    std::vector<double> start;  // its starting parameters
    double chiSquare = 0.0;     // its minimum's χ²
};

// The automatic choice of the background. Each richer form is kept only where
// it lowers χ² clearly (the F-test at the 1 % level, per added parameter)
// while at least 10 residual degrees of freedom remain: first the polynomial's
// degree, a degree at a time up to a cubic; then, where the counts less the
// peaks show a low-angle rise, a line with the rise, raised in the same way,
// against the polynomial chosen (kept where it fits as well with fewer
// parameters, or clearly better with more). Each added term correlates with
// the tails and costs the breadth precision, but a curved background taken
// for a straight one biases it, and a rise cut by the pattern's start is no
// polynomial. Returns the form kept.
GroupBackground ChooseBackground(const BackgroundStart& from, const BackgroundTrials& trials);

}  // namespace lemvo
