#pragma once

#include <string>
#include <vector>

#include "model/peak_set.h"
#include "profile/basal_peaks.h"
#include "statistics/composition.h"
#include "statistics/line_statistics.h"
#include "statistics/order_table.h"

namespace lemvo {

// One order a pattern's fit handed to the analysis.
struct HandedReflection {
    int order = 0;
    float position = 0.0f;     // °2θ, the value the analysis took from the handed text
    double fitted = 0.0;       // °2θ, the fit's own position
    double expectedLow = 0.0;  // the interval the order was looked for in, °2θ
    double expectedHigh = 0.0;
    double d = 0.0;       // Å, at the pattern's own wavelength
    double dSigma = 0.0;  // NaN without one
};

// Where the analysis' peaks came from when a pattern's fit handed them over
// ("Use in analysis"): what the details view and the report say of them
// beyond the numbers the analysis holds. The reflections count only while
// the analysis still holds them as handed over (the order used, its position
// unchanged); a typed or loaded peak set leaves none standing.
struct PeakOrigin {
    std::string patternFile;
    std::string sha256;  // of the file's bytes as read
    std::string treatment;
    std::string breadth = "integral";  // "integral" or "fwhm"
    std::string instrument = "none";   // "none", "file" or "constant"
    std::string instrumentFile;        // for "file"
    // An instrument file is known for the session (read for this or another
    // pattern of the series).
    bool instrumentFileKnown = false;
    std::vector<HandedReflection> reflections;  // in increasing order
};

// The reflections a pattern's fit hands over with `peaks`: every order fitted
// whose position the peak set holds, in the fit's order.
std::vector<HandedReflection> HandedReflections(const std::vector<FittedPeak>& fit,
                                                const PeakSet& peaks);

// The handed-over reflections the analysis still holds as handed over.
std::vector<HandedReflection> StandingReflections(const PeakOrigin& origin, const PeakSet& peaks);

// The composition of the orders used: each order's d from the pattern's fit
// with its σ where it stands as handed over, else the table's d (at the chosen
// wavelength) without a σ; D1 and D2 are the analysis' pair. `origin` may be
// nullptr (peaks typed or loaded).
Composition AnalysisComposition(const OrderTable& rows, const PeakSet& peaks,
                                const PeakOrigin* origin, double d1, double d2);

// Everything the details view and the report list under the statistics, in
// one order: the result's own warnings (statistics/result_warnings), with the
// orders handed over at an interval's edge and a missing instrument correction
// (an instrument file known, the handed breadths not corrected), then the
// composition's disagreement.
std::vector<std::string> AnalysisWarnings(const LineStatistics& statistics, bool fineTuned,
                                          const PeakOrigin* origin, const PeakSet& peaks,
                                          const Composition& composition);

}  // namespace lemvo
