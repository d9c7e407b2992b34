/*
 * Turns a finished peak fit into the input and content of an analysis report. The fitted rows are
 * written as peak-file text and parsed again, and the breadth fit, the analysis and the
 * fine-tuning all work on that parsed peak set. The settings are filled before the analysis that
 * reads them, and the content keeps a pointer to them inside the same object. Instrument
 * corrections, statuses and the origin of the peaks are then gathered per order, with the optional
 * refinement last.
 */
#include "cli/peaks_report_content.h"

#include "cli/peaks_command.h"
#include "cli/report_checksum.h"
#include "files/display_text.h"
#include "files/peak_file.h"
#include "files/text_reader.h"
#include "files/treatment_label.h"
#include "model/breadth_q_fit.h"
#include "model/refinement.h"
#include "pattern/radiation.h"

namespace lemvo {

namespace {

// The wavelength of d and the mean size: the option's, else the one the
// file's radiation gives (a copper file gives the default), else the default.
Wavelength AnalysisWavelength(const PeaksRequest& request, const PeaksOutcome& outcome) {
    if (request.wavelength) {
        return *request.wavelength;
    }
    if (outcome.report.wavelengthSource == "file") {
        Radiation radiation;
        radiation.alpha1 = outcome.pattern.wavelength1;
        radiation.alpha2 = outcome.pattern.wavelength2;
        // A pattern with one line has wavelength2 at 0; its ratio is then passed as 0 whatever
        // ratio2 holds.
        radiation.ratio = outcome.pattern.wavelength2 > 0.0 ? outcome.pattern.ratio2 : 0.0;
        radiation.source = WavelengthSource::kFile;
        // The radiation may yield no wavelength; the default below then applies although the
        // source is "file".
        if (const std::optional<Wavelength> own = PatternWavelength(radiation)) {
            return *own;
        }
    }
    return Wavelength{};
}

}  // namespace

void AnalysePatternForReport(const PeaksRequest& request, const PeaksOutcome& outcome,
                             const std::string& created, const std::string& version,
                             PatternAnalysis& analysis) {
    const PeaksReport& report = outcome.report;
    analysis = PatternAnalysis{};
    AnalysisSettings& settings = analysis.settings;
    settings.wavelength = AnalysisWavelength(request, outcome);
    settings.instrument = report.instrument;
    settings.instrumentSource = report.instrumentSource;

    // The peak set that `peaks -o` writes, read back as `fit` reads it.
    PeakInput& input = analysis.input;
    input.path = request.path;
    // The detour through text rounds the numbers: a position of 6.12346 is written as 6.1235, and
    // the fit sees that value. Taking the rows directly could give an R that differs from the one
    // `fit` gets from the saved file.
    const std::string text = ComposePeakFileText(PeakFieldsFromFit(report), request.d1, request.d2);
    TextReader reader{std::string_view(text)};
    input.lines = ReadPeakLines(reader);
    ApplyPeakFileLines(input.lines, input.peaks, input.pair);

    FitReportContent& c = analysis.content;
    c.file = request.path;
    c.created = created;
    c.version = version;
    c.sample = outcome.sample;
    c.options = &settings;
    // A checksum that cannot be had comes back empty, and its reason is not asked for; the report
    // is filled all the same.
    c.patterns.push_back(ReportPattern{request.path, ReportChecksum(request.path),
                                       GuessTreatmentLabel(request.path), true});
    c.breadth = report.breadth == BreadthChoice::kFwhm ? "FWHM" : "integral breadth";
    c.wavelengthSource = report.wavelengthSource;
    c.radiation = ReportRadiation{outcome.pattern.wavelength1, report.wavelength2,
                                  report.wavelength2 > 0.0 ? outcome.pattern.ratio2 : 0.0};
    // The pair as requested. The fit below starts from the pair read back from the peak text
    // instead.
    c.searchPair = DSpacingPair{request.d1, request.d2};

    OrderQTable table;
    c.pair = input.pair;
    // Fills both the Q table and the fit, which AnalyseFit needs together.
    RecomputeFit(c.pair, input.peaks, table, c.fit);
    c.analysis = AnalyseFit(input, table, c.fit, settings);

    // The instrument correction as the peak fit made it, on the measured
    // breadths the table shows beside the corrected ones.
    if (report.instrument) {
        c.correction.applied = true;
        // Corrections run parallel to the fitted rows, so one index serves both, and the loop ends
        // with the shorter list.
        for (std::size_t k = 0; k < report.fit.peaks.size() && k < report.corrections.size(); ++k) {
            const int order = report.fit.peaks[k].order;
            // Orders count from 1; a row outside 1 to kOrderCount has no slot in the per-order
            // array.
            if (order >= 1 && order <= kOrderCount) {
                c.correction.orders[Order(order)] = report.corrections[k];
            }
        }
    }
    PeakOrigin origin;
    origin.patternFile = request.path;
    origin.sha256 = c.patterns.front().sha256;
    origin.treatment = c.patterns.front().treatment;
    origin.breadth = report.breadth == BreadthChoice::kFwhm ? "fwhm" : "integral";
    if (report.instrument) {
        origin.instrument = report.instrumentSource == "constant" ? "constant" : "file";
        origin.instrumentFile = origin.instrument == "file" ? report.instrumentSource : "";
        origin.instrumentFileKnown = origin.instrument == "file";
    }
    for (const FittedPeak& row : report.fit.peaks) {
        if (row.order < 1 || row.order > kOrderCount) {
            continue;
        }
        std::string status(PeakStatusText(row.status));
        if (!row.reason.empty()) {
            status += ": " + ToDisplayText(row.reason);
        }
        c.statuses[Order(row.order)] = status;
    }
    // The orders the peak set holds, as the pattern window hands them over.
    origin.reflections = HandedReflections(report.fit.peaks, input.peaks);
    c.peaks = input.peaks;
    c.origin = origin;
    // Runs after the rows are entered: a status still empty here belongs to an order that had no
    // row.
    for (std::string& status : c.statuses) {
        if (status.empty()) {
            status = "not asked for";
        }
    }

    // Fine-tune from the pair the orders were looked for with, unless the
    // command line leaves it out.
    if (!request.fineTune) {
        return;
    }
    ReportRefinement refinement;
    refinement.start = c.pair;
    // The search changes this pair in place, so it works on a copy and the start stays as it was.
    DSpacingPair best = c.pair;
    OrderQTable bestTable;
    BreadthQFit bestFit;
    RefinementLog log;
    refinement.refused =
        RefineDSpacings(best, input.peaks, bestTable, bestFit, log) == RefineStatus::kRefused;
    refinement.best = best;
    // The search leaves the fit of its last grid point, so R is computed again at the best pair
    // before it is read.
    if (!refinement.refused) {
        RecomputeFit(best, input.peaks, bestTable, bestFit);
    }
    refinement.bestR = bestFit.R;
    c.refinement = refinement;
}

}  // namespace lemvo
