#pragma once

#include <cstdint>
#include <vector>

#include "profile/pattern_input.h"

namespace lemvo::test {

// A reflection of known truth: Kα1 position (°2θ), height above background,
// FWHM (°2θ), Lorentzian fraction, share of the FWHM on the low-angle side.
struct TruePeak {
    double position = 0.0;
    double height = 0.0;
    double fwhm = 0.0;
    double eta = 0.5;
    double asymmetry = 0.5;
};

// A pattern made from known truths: the peaks as Kα doublets (Kα2 by Bragg's
// law, half the height, same width) on a straight background with an optional
// low-angle rise, sampled every
// `step` from `first` to `last`, with Poisson counts drawn from a fixed seed.
// seed 0 gives the exact expected counts without noise.
struct SyntheticPattern {
    double first = 2.0;
    double last = 40.0;
    double step = 0.02;
    double background = 100.0;  // at `first`
    double slope = -1.0;        // counts per °2θ
    double rise = 0.0;          // a low-angle rise: rise · exp(−(2θ − first) / riseLength)
    double riseLength = 2.0;    // °2θ
    bool doublet = true;
    std::vector<TruePeak> peaks;
    std::uint64_t seed = 1;
};

PatternInput MakePattern(const SyntheticPattern& recipe);

// An illite-smectite-like pattern from 3 °2θ to `last`, 0.015° steps: D1 = 10,
// D2 = 17 Å, each order's reflection 35 % of the way from the main component's
// order towards the second's, heights and widths varying from order to order.
// `peaks` holds the truths of orders 1 ... 8.
SyntheticPattern MixedLayerRecipe(double last, std::uint64_t seed);

// The pseudo-Voigt of a true peak, written out from its definition.
double TrueProfile(const TruePeak& peak, double twoTheta);

// Integral breadth (area / height, °2θ) of a true peak by numerical
// integration, independent of any closed form.
double TrueIntegralBreadth(const TruePeak& peak);

// A Poisson deviate of mean `mean` from a generator whose sequence is fixed by
// the language, so the patterns are the same on every system.
class PoissonSource {
  public:
    explicit PoissonSource(std::uint64_t seed);
    double Uniform();  // in (0, 1)
    double Draw(double mean);

  private:
    std::uint64_t state_[4];
};

}  // namespace lemvo::test
