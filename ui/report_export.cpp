/*
 * Gathers the current analysis into one report content and hands it to the report writer. Pair,
 * fit and peaks come from the records as they stand, while the statistics and the order table are
 * computed here from them. Peaks taken from a pattern bring its details along through
 * TakePatternSource; otherwise a checksum of the peak file goes in.
 */
#include "ui/report_export.h"

#include <string_view>

#include "analysis/fit_analysis.h"
#include "analysis/fit_report_document.h"
#include "files/peak_file.h"
#include "files/peak_file_checksum.h"
#include "model/ascii_case.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "plot/report_pdf.h"
#include "statistics/line_statistics.h"
#include "statistics/order_table.h"
#include "ui/analysis_records.h"
#include "ui/pattern_peak_source.h"
#include "ui/program_start.h"

namespace lemvo {

namespace {

// What the report names of a pattern the peaks came from.
void TakePatternSource(const PatternPeakSource& source, const Wavelength& wavelength,
                       AnalysisSettings& options, FitReportContent& content) {
    content.sample = source.sample;
    content.patterns = source.patterns;
    content.breadth = source.breadth;
    content.radiation = source.radiation;
    // Only an exactly equal wavelength is credited to the file; one changed since then leaves the
    // source as it was.
    if (source.patternWavelength && source.patternWavelength->value == wavelength.value) {
        content.wavelengthSource = "file";
    }
    content.searchPair = source.searchPair;
    content.statuses = source.statuses;
    content.referenceLines = source.referenceLines;
    if (source.instrument) {
        options.instrument = source.instrument;
        options.instrumentSource = source.instrumentSource;
        content.breadthsCorrected = true;
    }
}

}  // namespace

WriteResult ExportAnalysisReport(const std::string& path, const Wavelength& wavelength,
                                 const AnalysisRecords& records, const PeakOrigin* origin) {
    const bool pdf = EndsWithNoCase(path, ".pdf");
    const bool html = EndsWithNoCase(path, ".html") || EndsWithNoCase(path, ".htm");
    // Checked before anything is gathered, so a refused name writes nothing.
    if (!pdf && !html) {
        return WriteResult{false, kReportExtensionError};
    }
    AnalysisSettings options;
    options.wavelength = wavelength;
    FitReportContent content;
    content.file = records.PeakFileName();
    content.created = ReportTimestamp();
    // "lemvo 1.0.0\n": the version alone.
    const std::string version = StartVersionText();
    // For "lemvo 1.0.0\n", 12 characters with the blank at 5, this takes 12 - 5 - 2 = 5 characters
    // from position 6: "1.0.0".
    content.version = version.substr(version.find(' ') + 1, version.size() - version.find(' ') - 2);
    content.pair = records.Pair();
    content.fit = records.Fit();
    content.analysis.statistics = ComputeFitStatistics(records.Fit(), wavelength.value);
    content.analysis.rows =
        BuildOrderTable(records.Peaks(), records.OrderQ(), content.analysis.statistics);
    // The content keeps a pointer to this local, so TakePatternSource can still add the instrument
    // below, and the local must outlive the WriteReport call.
    content.options = &options;
    content.peaks = records.Peaks();
    if (origin != nullptr) {
        content.origin = *origin;
    }
    const PatternPeakSource* source = records.PatternSource();
    if (source != nullptr) {
        TakePatternSource(*source, wavelength, options, content);
    } else {
        content.fileSha256 = PeakFileSha256(content.file, content.peaks);
    }
    if (const RefinementNote* note = records.LastRefinement()) {
        ReportRefinement refinement;
        refinement.refused = note->refused;
        refinement.start = note->start;
        refinement.best = note->result;
        // R at the pair the Fine-tune left, on the peaks the report shows.
        DSpacingPair pair = note->result;
        // Local table and fit, so that the records keep those of the current analysis.
        OrderQTable table;
        BreadthQFit fit;
        RecomputeFit(pair, records.Peaks(), table, fit);
        refinement.bestR = fit.R;
        content.refinement = refinement;
    }
    // Points into the records' source, which has to stay unchanged until the report is written.
    const Metafile* diffractogram = source != nullptr ? &source->diffractogram : nullptr;
    return WriteReport(content, path, diffractogram);
}

}  // namespace lemvo
