#pragma once

#include <cmath>
#include <numbers>

#include "model/diffraction.h"

namespace lemvo {

// One fitted reflection: a pseudo-Voigt profile, split at its maximum when
// `asymmetry` differs from 0.5, and its Kα2 copy where the radiation has one.
struct PeakShape {
    double position = 0.0;   // °2θ of the Kα1 maximum
    double height = 0.0;     // Kα1 counts at the maximum, above the background
    double fwhm = 0.0;       // °2θ, Kα1
    double eta = 0.5;        // Lorentzian fraction, 0 ... 1
    double asymmetry = 0.5;  // share of the FWHM on the low-angle side
    double position2 = 0.0;  // °2θ of the Kα2 maximum
    double height2 = 0.0;    // 0 for monochromatic radiation
};

// Kα1 and Kα2 counts of `shape` at `twoTheta`, background not included.
double EvaluatePeakShape(const PeakShape& shape, double twoTheta);

// Beyond 4 ln 2 · t² = 37 the Gaussian part is below e^-37 ≈ 1e-16 of the
// height: far under one count's noise and under the rounding of the sum it
// joins. It is taken as 0 there, so exp() is never asked for a result that
// underflows (a slow path) and the far points of a fit window cost no exp().
inline constexpr double kProfileGaussCut = 37.0;
inline constexpr double kProfileFourLn2 = 4.0 * std::numbers::ln2;

// One pseudo-Voigt term with its derivatives, for the fit's Jacobian (here, so
// that the fit's loop over the points inlines it): the value
// at `x` of a profile of maximum `height` at `centre`, FWHM `fwhm`, mixing
// `eta` and low-angle share `asymmetry`. The Gaussian part is 0 where it falls
// below 1e-16 of the height, far under the counting noise.
struct ProfileTerm {
    double value = 0.0;
    double dCentre = 0.0;
    double dHeight = 0.0;
    double dFwhm = 0.0;
    double dEta = 0.0;
    double dAsymmetry = 0.0;
};

// What a term's two sides take from its FWHM and asymmetry: each side's width
// over the FWHM and the inverse of that side's width. A fit works them out
// once per evaluation of its shapes instead of once per point, and the terms
// come out the same to the last bit.
struct ProfileSides {
    double lowShare = 1.0;  // side / fwhm
    double highShare = 1.0;
    double lowInverse = 1.0;  // 1 / side
    double highInverse = 1.0;
};
inline ProfileSides MakeProfileSides(double fwhm, double asymmetry) {
    ProfileSides sides;
    sides.lowShare = 2.0 * asymmetry;
    sides.highShare = 2.0 * (1.0 - asymmetry);
    sides.lowInverse = 1.0 / (fwhm * sides.lowShare);
    sides.highInverse = 1.0 / (fwhm * sides.highShare);
    return sides;
}

inline ProfileTerm EvaluateProfileTerm(double x, double centre, double height, double fwhm,
                                       double eta, const ProfileSides& sides) {
    // Each side is a symmetric profile whose full width is twice that side's
    // half width, so the two halves meet with the same maximum and slope 0.
    // No division but the Lorentzian's: the fit's evaluations run this for
    // every point of every window.
    const bool low = x < centre;
    const double share = low ? sides.lowShare : sides.highShare;
    const double inverse = low ? sides.lowInverse : sides.highInverse;
    const double t = (x - centre) * inverse;
    const double t2 = t * t;
    const double lorentz = 1.0 / (1.0 + 4.0 * t2);
    const double exponent = kProfileFourLn2 * t2;
    const double gauss = exponent < kProfileGaussCut ? std::exp(-exponent) : 0.0;
    const double shape = eta * lorentz + (1.0 - eta) * gauss;
    const double dShapeDt =
        eta * (-8.0 * t) * lorentz * lorentz + (1.0 - eta) * (-2.0 * kProfileFourLn2 * t) * gauss;
    const double dValueDt = height * dShapeDt;
    const double dValueDSide = dValueDt * (-t * inverse);

    ProfileTerm term;
    term.value = height * shape;
    term.dHeight = shape;
    term.dEta = height * (lorentz - gauss);
    term.dCentre = -dValueDt * inverse;
    term.dFwhm = dValueDSide * share;
    term.dAsymmetry = dValueDSide * (low ? 2.0 * fwhm : -2.0 * fwhm);
    return term;
}

inline ProfileTerm EvaluateProfileTerm(double x, double centre, double height, double fwhm,
                                       double eta, double asymmetry) {
    return EvaluateProfileTerm(x, centre, height, fwhm, eta, MakeProfileSides(fwhm, asymmetry));
}

// The value of that term alone, where no derivative is needed (a fitted
// shape evaluated across its window): the same number as
// EvaluateProfileTerm(…).value, without the derivatives' cost.
inline double ProfileValue(double x, double centre, double height, double fwhm, double eta,
                           double asymmetry) {
    const bool low = x < centre;
    const double share = low ? 2.0 * asymmetry : 2.0 * (1.0 - asymmetry);
    const double t = (x - centre) * (1.0 / (fwhm * share));
    const double t2 = t * t;
    const double lorentz = 1.0 / (1.0 + 4.0 * t2);
    const double exponent = kProfileFourLn2 * t2;
    const double gauss = exponent < kProfileGaussCut ? std::exp(-exponent) : 0.0;
    const double shape = eta * lorentz + (1.0 - eta) * gauss;
    return height * shape;
}

}  // namespace lemvo
