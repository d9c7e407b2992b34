/*
 * Picks the breadth the analysis works with and hands a fitted peak to the statistics' correction
 * for the instrument.
 */
#include "analysis/fitted_breadth.h"

#include <cmath>

namespace lemvo {

double ChosenBreadth(const FittedPeak& row, BreadthChoice choice) {
    return choice == BreadthChoice::kFwhm ? row.fwhm : row.integralBreadth;
}

CorrectedBreadth CorrectFittedBreadth(const InstrumentProfile& profile, const FittedPeak& row,
                                      BreadthChoice choice) {
    const double nan = std::nan("");
    // Without a fit all three breadths become not-a-number, so no leftover value passes for a
    // measurement.
    if (row.status != PeakStatus::kFitted) {
        CorrectedBreadth none;
        none.measured = none.instrument = none.corrected = nan;
        return none;
    }
    // Calls the overload that takes bare breadths, not itself.
    return CorrectFittedBreadth(
        profile, FittedBreadths{row.position, row.fwhm, row.integralBreadth, row.eta}, choice);
}

}  // namespace lemvo
