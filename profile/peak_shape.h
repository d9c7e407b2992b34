#pragma once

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

// The ratio of integral breadth to FWHM of a pseudo-Voigt with mixing `eta`:
// π/2 for a Lorentzian, √(π / (4 ln 2)) for a Gaussian, linear in between.
double BreadthFactor(double eta);

// Kα1 and Kα2 counts of `shape` at `twoTheta`, background not included.
double EvaluatePeakShape(const PeakShape& shape, double twoTheta);

// The Kα2 angle of a reflection at `twoTheta` (°) for the wavelength ratio
// λ2/λ1, by Bragg's law; NaN where the Kα2 reflection does not exist.
double Kalpha2Angle(double twoTheta, double wavelengthRatio);

// One pseudo-Voigt term with its derivatives, for the fit's Jacobian: the value
// at `x` of a profile of maximum `height` at `centre`, FWHM `fwhm`, mixing
// `eta` and low-angle share `asymmetry`.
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

}  // namespace lemvo
