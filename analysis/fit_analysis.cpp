/*
 * Takes the instrument's share out of measured breadths and computes the statistics of a finished
 * fit. CorrectForInstrument rewrites the breadths and the selection in the input itself, so it has
 * to run before the fit is computed from that input. OrderWithoutBreadthError tells whether the
 * used orders carry the errors a weighted fit needs. AnalyseFit then turns the fit and the same
 * input into statistics, and those into the table's rows.
 */
#include "analysis/fit_analysis.h"

#include <cmath>

#include "model/number_text.h"

namespace lemvo {

InstrumentCorrection CorrectForInstrument(PeakInput& input, const AnalysisSettings& settings) {
    InstrumentCorrection correction;
    if (!settings.instrument)
        return correction;
    correction.applied = true;
    for (const Order i : kOrders) {
        const int l = i.Number();
        const float position = input.peaks.position[i];
        const float breadth = input.peaks.breadth[i];
        CorrectedBreadth& c = correction.orders[i];
        c.measured = breadth;
        c.instrument = c.corrected = std::nan("");
        // Written as negated comparisons so that a NaN position or breadth is skipped too. Such an
        // order keeps NaN for its instrument and corrected breadths.
        if (!(position > 0.0f) || !(breadth > 0.0f)) {
            continue;
        }
        c = CorrectBreadth(*settings.instrument, position, breadth, input.eta[i]);
        const bool used = input.peaks.selected[i] == 1;
        if (std::isfinite(c.corrected)) {
            input.peaks.breadth[i] = static_cast<float>(c.corrected);
            if (c.extrapolated && used) {
                correction.notes.push_back("order " + std::to_string(l) + " at " +
                                           FormatCsvNumber(position, 6) +
                                           " °2θ lies outside the standard's range " +
                                           FormatCsvNumber(settings.instrument->low, 6) + " to " +
                                           FormatCsvNumber(settings.instrument->high, 6) +
                                           " °2θ; its instrument breadth is extrapolated");
            }
        } else if (used) {
            // The input keeps the measured breadth in this case, so clearing the selection is what
            // takes the order out.
            input.peaks.selected[i] = 0;
            correction.notes.push_back(
                "order " + std::to_string(l) + ": breadth " + FormatCsvNumber(breadth, 6) +
                " °2θ is not above the instrument's " + SignificantText(c.instrument, 6) +
                " °2θ; left out of the fit");
        }
    }
    return correction;
}

int OrderWithoutBreadthError(const PeakInput& input) {
    for (const Order i : kOrders) {
        const int l = i.Number();
        if (input.peaks.selected[i] != 1)
            continue;
        const double e = input.breadthError[i];
        // Where the input has no breadth errors at all, the first used order is returned whatever
        // its stored error holds.
        if (!input.hasBreadthErrors || !std::isfinite(e) || !(e > 0.0))
            return l;
    }
    return 0;
}

std::vector<double> BetaCosThetaErrors(const PeakSet& peaks, const PerOrder<double>& breadthError) {
    std::vector<double> errors;
    for (const Order i : kOrders) {
        // Unused orders leave no gap: with orders 1, 3 and 4 selected, the third error belongs to
        // order 4.
        if (peaks.selected[i] == 1)
            errors.push_back(BetaCosThetaStandardError(peaks.position[i], breadthError[i]));
    }
    return errors;
}

FitAnalysis AnalyseFit(const PeakInput& input, const OrderQTable& table, const BreadthQFit& fit,
                       const AnalysisSettings& settings) {
    const std::vector<double> errors = settings.weighted
                                           ? BetaCosThetaErrors(input.peaks, input.breadthError)
                                           : std::vector<double>{};
    FitAnalysis analysis;
    analysis.statistics = ComputeFitStatistics(fit, settings.wavelength.value, errors);
    analysis.rows = BuildOrderTable(input.peaks, table, analysis.statistics);
    return analysis;
}

}  // namespace lemvo
