#pragma once

#include "profile/basal_peaks.h"
#include "statistics/instrument_profile.h"

namespace lemvo {

// The breadth of a fitted peak that the analysis takes on: its FWHM or its
// integral breadth, as chosen.
double ChosenBreadth(const FittedPeak& row, BreadthChoice choice);

// The instrument's share taken from the chosen breadth of a fitted peak, with
// the peak's own η (CorrectFittedBreadth of the statistics); a row without a
// fit is "not measured".
CorrectedBreadth CorrectFittedBreadth(const InstrumentProfile& profile, const FittedPeak& row,
                                      BreadthChoice choice);

}  // namespace lemvo
