#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/fit_analysis.h"
#include "analysis/fit_report_plot.h"
#include "analysis/peak_origin.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/per_order.h"

namespace lemvo {

// A pattern file of the sample: the one whose peaks were fitted, or another
// of its treatment series.
struct ReportPattern {
    std::string path;       // as opened
    std::string sha256;     // of the bytes read; empty when not known
    std::string treatment;  // "AD", "EG", "550 °C", ...; empty when none
    bool analysed = false;  // its fitted orders are the peaks of the fit
};

// A Fine-tune of the pair: where it started and the best pair it found.
struct ReportRefinement {
    DSpacingPair start{};
    DSpacingPair best{};
    float bestR = 0.0f;  // R at the best pair, as the fit there gives it
    bool refused = false;
};

// The measured pattern's radiation, where the peaks came from one.
struct ReportRadiation {
    double alpha1 = 0.0;  // Å
    double alpha2 = 0.0;  // Å, 0 for one line
    double ratio = 0.0;   // I(Kα2) / I(Kα1)
};

// A reference line the report's diffractogram draws: its label ("kaolinite
// 3.58 Å", "D1 003") and whether the label stands beside it (a crowded
// picture leaves a label off rather than lay it over another).
struct ReportReferenceLine {
    std::string label;
    bool labelled = true;
};

// Everything one page of a fit report shows: what a mineralogist puts into a
// lab notebook, and where each number came from.
struct FitReportContent {
    std::string file;     // the peak set file or table
    std::string created;  // "2026-12-24 13:05 UTC"
    DSpacingPair pair{};  // the pair of the fit
    BreadthQFit fit{};    // the 32-bit fit the windows show
    FitAnalysis analysis;
    InstrumentCorrection correction;
    const AnalysisSettings* options = nullptr;

    std::string version;     // the program's ("1.0.0"); empty: not named
    std::string sample;      // empty: the analysed pattern's (or the file's) name
    std::string fileSha256;  // of the peak set file; empty: not known
    // The patterns of the sample; empty when the peaks are the file's own.
    std::vector<ReportPattern> patterns;
    // "integral breadth" or "FWHM" where the peaks were fitted here; empty:
    // the breadths as the peak set file gives them.
    std::string breadth;
    // Where the wavelength came from: "file", "default" or "option"; empty:
    // chosen for the analysis (an option of the fit, or the default).
    std::string wavelengthSource;
    std::optional<ReportRadiation> radiation;
    // The pair the orders were looked for with in the pattern; nullopt: the
    // peak set file's.
    std::optional<DSpacingPair> searchPair;
    std::optional<ReportRefinement> refinement;
    // Per order, the peak fit's status ("fitted", "not
    // found", ...); empty texts for peaks of a file.
    PerOrder<std::string> statuses{};
    // The analysis' peaks, and where they came from when a pattern's fit
    // handed them over (nullopt: typed or from a file): the warnings and the
    // composition count the handed orders that stand as handed over.
    PeakSet peaks{};
    std::optional<PeakOrigin> origin;
    // The breadths were corrected for `options->instrument` before they came
    // to the fit (by the pattern window), not by the fit's own correction.
    bool breadthsCorrected = false;
    // The reference lines drawn in the diffractogram, where the user asked
    // for them (empty: none falls in the pattern's range); nullopt: not asked.
    std::optional<std::vector<ReportReferenceLine>> referenceLines;
};

// The time now as "YYYY-MM-DD HH:MM UTC".
std::string ReportTimestamp();

// The picture of the fit (ComposeFitSvg) of a report.
std::string ComposeFitSvg(const FitReportContent& content, int width = 560, int height = 340);

// The pictures of a report page: what stands in the place of each. Empty
// `plot`: the breadth–Q SVG stands inline; otherwise an <img> of that source
// (for a renderer that takes the picture as a resource). `diffractogramSvg`
// is the pattern with its fitted orders as an SVG to stand inline, or
// `diffractogram` an <img> source for it; both empty: the page has none.
struct ReportPictures {
    std::string plot;
    std::string diffractogram;
    std::string diffractogramSvg;
};

// The size of the pictures on the page, in CSS pixels.
inline constexpr int kReportPlotWidth = 340;
inline constexpr int kReportPlotHeight = 190;
inline constexpr int kReportPatternWidth = 700;
inline constexpr int kReportPatternHeight = 185;

// The report as one HTML page.
std::string ComposeFitReportHtml(const FitReportContent& content,
                                 const std::string& plotImage = std::string());
std::string ComposeFitReportHtml(const FitReportContent& content, const ReportPictures& pictures);

// The wavelength line of a report: the lines of the pattern's radiation where
// it has one, the value the mean size and d use, and where it came from,
// every number with at most six decimals.
std::string DescribeReportWavelength(const FitReportContent& content);

// The reference line row of a report: the lines drawn, those without a label
// named apart.
std::string DescribeReportReferenceLines(const std::vector<ReportReferenceLine>& lines);

// The warnings the report lists under the statistics, as the details view
// lists them (AnalysisWarnings).
std::vector<std::string> ReportWarnings(const FitReportContent& content);

// The composition of the orders used (AnalysisComposition).
Composition ReportComposition(const FitReportContent& content);

}  // namespace lemvo
