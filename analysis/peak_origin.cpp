/*
 * Keeps track of which peaks of the analysis still come from a pattern's fit, and uses that for
 * the composition and the warnings. HandedReflections records them at the handover;
 * StandingReflections later compares the record with the current peak set. AnalysisComposition and
 * AnalysisWarnings both go through that comparison, so a changed peak loses its fit data in both.
 */
#include "analysis/peak_origin.h"

#include <cmath>
#include <limits>

#include "statistics/result_warnings.h"

namespace lemvo {

std::vector<HandedReflection> HandedReflections(const std::vector<FittedPeak>& fit,
                                                const PeakSet& peaks) {
    std::vector<HandedReflection> handed;
    for (const FittedPeak& row : fit) {
        const std::optional<Order> l = Order::Of(row.order);
        // Skips numbers that are no valid order, and orders for which the peak set holds no
        // position.
        if (l && row.status == PeakStatus::kFitted && peaks.position[*l] > 0.0f) {
            // Two positions are kept: the peak set's float, to recognise the peak later, and the
            // fit's own, for the test against the interval.
            handed.push_back({row.order, peaks.position[*l], row.position, row.expectedLow,
                              row.expectedHigh, row.d, row.sigma.d});
        }
    }
    return handed;
}

std::vector<HandedReflection> StandingReflections(const PeakOrigin& origin, const PeakSet& peaks) {
    std::vector<HandedReflection> standing;
    for (const HandedReflection& r : origin.reflections) {
        const std::optional<Order> l = Order::Of(r.order);
        // Exact equality is meant: the recorded value was copied from this same field, so any
        // difference shows that the position was changed.
        if (l && peaks.selected[*l] == 1 && peaks.position[*l] == r.position) {
            standing.push_back(r);
        }
    }
    return standing;
}

Composition AnalysisComposition(const OrderTable& rows, const PeakSet& peaks,
                                const PeakOrigin* origin, double d1, double d2) {
    const std::vector<HandedReflection> handed =
        origin != nullptr ? StandingReflections(*origin, peaks) : std::vector<HandedReflection>{};
    std::vector<CompositionInput> inputs;
    for (const Order l : kOrders) {
        const OrderRow& row = rows[l];
        if (!row.used) {
            continue;
        }
        // Starts with the table's d and no σ; a standing reflection of the same order replaces
        // both, so d and σ come from one source.
        CompositionInput input{l.Number(), row.d, std::numeric_limits<double>::quiet_NaN()};
        for (const HandedReflection& r : handed) {
            if (r.order == l.Number()) {
                input.d = r.d;
                input.dSigma = r.dSigma;
            }
        }
        inputs.push_back(input);
    }
    return ComputeComposition(inputs, d1, d2);
}

std::vector<std::string> AnalysisWarnings(const LineStatistics& statistics, bool fineTuned,
                                          const PeakOrigin* origin, const PeakSet& peaks,
                                          const Composition& composition) {
    ResultWarningInput input;
    input.statistics = statistics;
    input.fineTuned = fineTuned;
    // Without an origin the edge orders and the instrument flag keep their defaults.
    if (origin != nullptr) {
        const std::vector<HandedReflection> standing = StandingReflections(*origin, peaks);
        for (const HandedReflection& r : standing) {
            if (AtIntervalEdge(r.fitted, r.expectedLow, r.expectedHigh)) {
                input.edgeOrders.push_back(r.order);
            }
        }
        // Said of the pattern's breadths only: of a peak set from elsewhere
        // nothing is known.
        input.instrumentUncorrected =
            !standing.empty() && origin->instrumentFileKnown && origin->instrument == "none";
    }
    std::vector<std::string> warnings = ResultWarnings(input);
    // Appended last, after the warnings of the result itself.
    if (composition.disagree) {
        warnings.push_back("The " + std::string(kOrdersDisagreeText) + ".");
    }
    return warnings;
}

}  // namespace lemvo
