/*
 * Adds a reflection's Kα1 profile and its Kα2 copy, which differs only in position and height.
 */
#include "profile/peak_shape.h"

#include <cmath>

namespace lemvo {

double EvaluatePeakShape(const PeakShape& shape, double twoTheta) {
    double value = ProfileValue(twoTheta, shape.position, shape.height, shape.fwhm, shape.eta,
                                shape.asymmetry);
    // A NaN position2 would make the whole sum NaN, Kα1 included.
    if (shape.height2 > 0.0 && std::isfinite(shape.position2)) {
        value += ProfileValue(twoTheta, shape.position2, shape.height2, shape.fwhm, shape.eta,
                              shape.asymmetry);
    }
    return value;
}

}  // namespace lemvo
