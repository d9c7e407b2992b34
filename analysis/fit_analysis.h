#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/peak_input.h"
#include "model/anode.h"
#include "model/breadth_q_fit.h"
#include "model/order_q.h"
#include "statistics/instrument_profile.h"
#include "statistics/line_statistics.h"
#include "statistics/order_table.h"

namespace lemvo {

// What the analysis adds to the windows' fit without changing it: the
// wavelength of the mean size and of the d column, the weighted fit, and the
// instrument whose share is taken from the breadths before the fit.
struct AnalysisSettings {
    Wavelength wavelength;
    bool weighted = false;
    std::optional<InstrumentProfile> instrument;
    std::string instrumentSource;  // the file, or "constant"
};

// The instrument correction of one input, per order 1 ... 8.
struct InstrumentCorrection {
    bool applied = false;
    PerOrder<CorrectedBreadth> orders{};
    // What the correction did to used orders, one line each ("order 3: ...").
    std::vector<std::string> notes;
};

// Replaces the breadths of `input` by their instrument-corrected values. An
// order whose breadth the correction leaves without a positive remainder is
// taken out of the fit, and a note says so, as one does for a position outside
// the standard's range. Each order's own η is used where the input has one.
// Does nothing without an instrument.
InstrumentCorrection CorrectForInstrument(PeakInput& input, const AnalysisSettings& settings);

// The first used order without a finite breadth standard error above 0, which
// the weighted fit needs; 0 when every used order has one.
int OrderWithoutBreadthError(const PeakInput& input);

// The standard errors of β cos θ of the used orders, in order, from the
// breadths' standard errors (°2θ) and the positions.
std::vector<double> BetaCosThetaErrors(const PeakSet& peaks, const PerOrder<double>& breadthError);

// The statistics of one computed fit and its per-order table.
struct FitAnalysis {
    LineStatistics statistics;
    OrderTable rows;
};

FitAnalysis AnalyseFit(const PeakInput& input, const OrderQTable& table, const BreadthQFit& fit,
                       const AnalysisSettings& settings);

}  // namespace lemvo
