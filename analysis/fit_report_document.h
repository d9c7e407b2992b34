#pragma once

#include <string>

#include "analysis/fit_analysis.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"

namespace lemvo {

// Everything one page of a fit report shows: what a mineralogist puts into a
// lab notebook.
struct FitReportContent {
    std::string file;     // the peak set file or table
    std::string created;  // "2026-12-24 13:05 UTC"
    DSpacingPair pair{};
    BreadthQFit fit{};  // the 32-bit fit the windows show
    FitAnalysis analysis;
    InstrumentCorrection correction;
    const AnalysisSettings* options = nullptr;
};

// The time now as "YYYY-MM-DD HH:MM UTC".
std::string ReportTimestamp();

// The fit as an SVG picture with both axes fitted to the points: the orders
// used as filled dots, measured orders not used as open circles, each labelled
// with its order, and the fitted line of the statistics; labelled axes with
// units. `width` and `height` in pixels.
std::string ComposeFitSvg(const FitReportContent& content, int width = 560, int height = 340);

// The report as one HTML page. `plotImage` empty: the SVG stands inline;
// otherwise an <img> with that source stands in its place (for a renderer that
// takes the picture as a resource).
std::string ComposeFitReportHtml(const FitReportContent& content,
                                 const std::string& plotImage = std::string());

}  // namespace lemvo
