#pragma once

#include <string>

#include "analysis/fit_analysis.h"
#include "analysis/fit_report_document.h"
#include "analysis/peak_input.h"

namespace lemvo {

struct PeaksOutcome;
struct PeaksRequest;

// The breadth–Q analysis of a pattern's fitted orders, as `peaks -o OUT.pks`
// followed by `fit OUT.pks` gives it (the positions and chosen breadths with
// four decimals, corrected for the instrument where one is given), with the
// wavelength the file names (or the option's) for d and the mean size, and
// (unless the request leaves it out) a Fine-tune from the pair the orders
// were looked for with.
struct PatternAnalysis {
    AnalysisSettings settings;
    PeakInput input;
    FitReportContent content;  // its `options` point at `settings`
};

// Fills `analysis` (which must stay where it is while its content is used)
// from a successful peaks run: the report names the pattern file with its
// SHA-256 and the treatment its name tells, the sample (the file's, else the
// file's name), the breadth kind, the instrument correction, the wavelength
// and its source, the starting and refined pairs, each order's status and the
// orders fitted beyond their interval. `created` and `version` as the report
// shows them.
void AnalysePatternForReport(const PeaksRequest& request, const PeaksOutcome& outcome,
                             const std::string& created, const std::string& version,
                             PatternAnalysis& analysis);

}  // namespace lemvo
