#pragma once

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

// One pseudo-Voigt term with its derivatives, for the fit's Jacobian: the value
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
ProfileTerm EvaluateProfileTerm(double x, double centre, double height, double fwhm, double eta,
                                double asymmetry);

// The value of that term alone, where no derivative is needed (a fitted
// shape evaluated across its window): the same number as
// EvaluateProfileTerm(…).value, without the derivatives' cost.
double ProfileValue(double x, double centre, double height, double fwhm, double eta,
                    double asymmetry);

}  // namespace lemvo
