/*
 * Converts between reflection angles and d-spacings and gives a peak shape factor. Angles enter
 * and leave as 2θ in degrees, so π/360 halves and converts to radians in one step, and 360/π
 * undoes both.
 */
#include "model/diffraction.h"

#include <cmath>
#include <limits>

namespace lemvo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double BraggSpacing(double twoTheta, double wavelength) {
    const double s = std::sin(twoTheta * kPi / 360.0);
    if (!(s > 0.0) || !(wavelength > 0.0)) {
        return kNaN;
    }
    return wavelength / (2.0 * s);
}

double BraggAngle(double d, double wavelength) {
    if (!(d > 0.0) || !(wavelength > 0.0)) {
        return kNaN;
    }
    const double s = wavelength / (2.0 * d);
    // A d of half the wavelength gives s = 1 and 180°; a smaller d has no angle.
    if (!(s <= 1.0)) {
        return kNaN;
    }
    return 360.0 / kPi * std::asin(s);
}

double Kalpha2Angle(double twoTheta, double wavelengthRatio) {
    const double s = wavelengthRatio * std::sin(twoTheta * kPi / 360.0);
    if (!(s < 1.0) || !(s > 0.0)) {
        return kNaN;
    }
    return 360.0 / kPi * std::asin(s);
}

double PseudoVoigtBreadthFactor(double eta) {
    return eta * kPi / 2.0 + (1.0 - eta) * std::sqrt(kPi / (4.0 * std::numbers::ln2));
}

}  // namespace lemvo
