#include "profile/peak_shape.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace lemvo {

namespace {

const double kFourLn2 = 4.0 * std::numbers::ln2;
const double kGaussFactor = std::sqrt(kPi / kFourLn2);

// Beyond 4 ln 2 · t² = 37 the Gaussian part is below e^-37 ≈ 1e-16 of the
// height: far under one count's noise and under the rounding of the sum it
// joins. It is taken as 0 there, so exp() is never asked for a result that
// underflows (a slow path) and the far points of a fit window cost no exp().
constexpr double kGaussCut = 37.0;

}  // namespace

ProfileTerm EvaluateProfileTerm(double x, double centre, double height, double fwhm, double eta,
                                double asymmetry) {
    // Each side is a symmetric profile whose full width is twice that side's
    // half width, so the two halves meet with the same maximum and slope 0.
    const bool low = x < centre;
    const double side = low ? 2.0 * fwhm * asymmetry : 2.0 * fwhm * (1.0 - asymmetry);
    const double t = (x - centre) / side;
    const double t2 = t * t;
    const double lorentz = 1.0 / (1.0 + 4.0 * t2);
    const double exponent = kFourLn2 * t2;
    const double gauss = exponent < kGaussCut ? std::exp(-exponent) : 0.0;
    const double shape = eta * lorentz + (1.0 - eta) * gauss;
    const double dShapeDt =
        eta * (-8.0 * t) * lorentz * lorentz + (1.0 - eta) * (-2.0 * kFourLn2 * t) * gauss;
    const double dValueDt = height * dShapeDt;
    const double dValueDSide = dValueDt * (-t / side);

    ProfileTerm term;
    term.value = height * shape;
    term.dHeight = shape;
    term.dEta = height * (lorentz - gauss);
    term.dCentre = dValueDt * (-1.0 / side);
    term.dFwhm = dValueDSide * (side / fwhm);
    term.dAsymmetry = dValueDSide * (low ? 2.0 * fwhm : -2.0 * fwhm);
    return term;
}

double ProfileValue(double x, double centre, double height, double fwhm, double eta,
                    double asymmetry) {
    const bool low = x < centre;
    const double side = low ? 2.0 * fwhm * asymmetry : 2.0 * fwhm * (1.0 - asymmetry);
    const double t = (x - centre) / side;
    const double t2 = t * t;
    const double lorentz = 1.0 / (1.0 + 4.0 * t2);
    const double exponent = kFourLn2 * t2;
    const double gauss = exponent < kGaussCut ? std::exp(-exponent) : 0.0;
    const double shape = eta * lorentz + (1.0 - eta) * gauss;
    return height * shape;
}

double EvaluatePeakShape(const PeakShape& shape, double twoTheta) {
    double value = ProfileValue(twoTheta, shape.position, shape.height, shape.fwhm, shape.eta,
                                shape.asymmetry);
    if (shape.height2 > 0.0 && std::isfinite(shape.position2)) {
        value += ProfileValue(twoTheta, shape.position2, shape.height2, shape.fwhm, shape.eta,
                              shape.asymmetry);
    }
    return value;
}

}  // namespace lemvo
