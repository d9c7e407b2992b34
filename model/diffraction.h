#pragma once

#include <numbers>

namespace lemvo {

// The physics of a reflection that every layer shares, each rule in one place.

inline constexpr double kPi = std::numbers::pi;

// The d-spacing (Å) of a reflection at `twoTheta` (°) for `wavelength` (Å), and
// the angle of a d-spacing, by Bragg's law λ = 2 d sin θ; NaN where it has no
// solution.
double BraggSpacing(double twoTheta, double wavelength);
double BraggAngle(double d, double wavelength);

// The Kα2 angle of a reflection at `twoTheta` (°) for the wavelength ratio
// λ2/λ1, by Bragg's law; NaN where the Kα2 reflection does not exist.
double Kalpha2Angle(double twoTheta, double wavelengthRatio);

// The ratio of integral breadth to FWHM of a pseudo-Voigt with mixing `eta`:
// π/2 for a Lorentzian, √(π / (4 ln 2)) for a Gaussian, linear in between.
double PseudoVoigtBreadthFactor(double eta);

}  // namespace lemvo
