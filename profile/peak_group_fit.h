#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "profile/group_background.h"
#include "profile/pattern_input.h"
#include "profile/peak_search.h"
#include "profile/peak_shape.h"

namespace lemvo {

struct GroupFitSettings {
    // Polynomial background over the window, 0 ... 3; kAutomaticDegree starts
    // with a line and adds a degree at a time while it fits clearly better.
    int backgroundDegree = kAutomaticDegree;
    bool allowAsymmetric = true;  // try split profiles and keep them where clearly better
    int maxEvaluations = 400;     // of the model, per Levenberg–Marquardt run
    // The pattern's noise relative to Poisson counts (NoiseModel::scale); below
    // kNoiseFreeScale the counts carry no noise and no σ can be given.
    double noiseScale = 1.0;
    // Minimisations of one choice that do not wait for each other (the two
    // starts of a rise) may run on two threads: the fit is the same.
    bool concurrentStarts = false;
};

inline constexpr double kNoiseFreeScale = 0.01;

// Where a shape's η was held for the final fit: free, or fixed at a limit
// that the data pushed it to (the fit then has one parameter fewer).
enum class EtaLimit { kFree, kGaussian, kLorentzian };

// Standard errors of one fitted shape; NaN where the fit could not give one.
struct ShapeSigma {
    double position = 0.0;
    double height = 0.0;
    double area = 0.0;
    double fwhm = 0.0;
    double integralBreadth = 0.0;
    double eta = 0.0;
};

// The least-squares fit of a few overlapping peaks and one background over a
// window of the pattern.
struct GroupFit {
    bool converged = false;
    std::string reason;     // why not, when not
    std::size_t first = 0;  // points first ... last of the pattern
    std::size_t last = 0;
    double low = 0.0;  // °2θ of points first and last
    double high = 0.0;
    double centre = 0.0;  // the window's middle and half its width
    double halfWidth = 1.0;
    GroupBackground background;     // as fitted
    std::vector<PeakShape> shapes;  // in the order of the seeds
    std::vector<ShapeSigma> sigmas;
    // Per shape: why the fitted shape cannot be believed (it left the window,
    // its width or height is implausible, the model misses the data); empty
    // when it can.
    std::vector<std::string> rejections;
    std::vector<EtaLimit> etaLimits;  // per shape
    // Per shape: a split profile that two symmetric peaks describe as well.
    std::vector<bool> mayHoldTwo;
    bool noiseFree = false;   // the counts carry no noise: σ unknown
    bool asymmetric = false;  // split profiles were kept
    double chiSquare = 0.0;   // Σ ((y − model) / σ)², σ² = max(y, 1)
    int points = 0;
    int parameters = 0;
};

// Fits one pseudo-Voigt per seed (a Kα doublet where the pattern has Kα2) and
// a polynomial background to the points first ... last by Levenberg–Marquardt.
// Positions are free, heights and FWHM positive through exponentials, η and
// the asymmetry within 0 ... 1 through logistics (an η that the data push to
// a limit is held there and the fit repeated without it, so that the
// vanishing derivative of the logistic never makes the normal matrix
// singular); the counts weight each point as Poisson counts. Errors
// come from the covariance (JᵀWJ)⁻¹ of the parameters left free, scaled by the
// reduced χ² and carried through the reparametrisation.
GroupFit FitPeakGroup(const PatternInput& pattern, std::size_t first, std::size_t last,
                      const std::vector<PeakCandidate>& seeds, const GroupFitSettings& settings);

double EvaluateBackground(const GroupFit& fit, double twoTheta);

}  // namespace lemvo
