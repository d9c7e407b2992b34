/*
 * Runs a peaks command line that draws a picture, a report or both. Without --report the whole
 * command goes to RunPeaksPictureCommand; otherwise both names are checked, RunPeaks runs once for
 * the outcome and the request, the --plot picture is saved if one was asked for, and the analysis
 * and its diffractogram go into the report. Because the plot is saved first, a report that fails
 * leaves it in place.
 */
#include "plot/report_peaks.h"

#include <filesystem>
#include <ostream>
#include <string>

#include "cli/peaks_command.h"
#include "cli/peaks_report_content.h"
#include "drawing/metafile.h"
#include "files/display_text.h"
#include "model/ascii_case.h"
#include "platform/picture_export.h"
#include "plot/peaks_picture.h"
#include "plot/report_pdf.h"
#include "plot/report_picture.h"

namespace lemvo {

namespace {

// Keep these endings equal to those WriteReport accepts: one added only here would pass this check
// and be refused after the peaks have been fitted and the plot saved.
bool IsReportName(const std::string& path) {
    return EndsWithNoCase(path, ".pdf") || EndsWithNoCase(path, ".html") ||
           EndsWithNoCase(path, ".htm");
}

}  // namespace

int RunPeaksDrawingCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    const std::optional<std::string> report = args.Value("--report");
    if (!report) {
        return RunPeaksPictureCommand(args, out, err);
    }
    const std::string plot = args.Value("--plot").value_or("");
    // Refused before anything is read or written, as every usage fault.
    if (!plot.empty() && !PictureFormatForPath(plot)) {
        return ReportError(
            err,
            "option '--plot' needs a file name ending in .svg, .png or .pdf, not " + Quoted(plot),
            kExitUsage);
    }
    if (!report->empty() && !IsReportName(*report)) {
        return ReportError(
            err,
            "option '--report' needs a file name ending in .pdf or .html, not " + Quoted(*report),
            kExitUsage);
    }
    PeaksOutcome outcome;
    PeaksRequest request;
    if (const int status = RunPeaks(args, out, err, outcome, &request); status != kExitOk) {
        return status;
    }
    if (!plot.empty()) {
        // A recording of its own, at the default picture width; the report records the pattern
        // again at the size of its page.
        Metafile picture;
        RecordPeaksPicture(picture, outcome);
        if (const WriteResult result = SavePicture(picture, plot); !result.ok) {
            return ReportWriteFailure(err, plot, result.error);
        }
    }
    PatternAnalysis analysis;
    AnalysePatternForReport(request, outcome, ReportTimestamp(), LEMVO_VERSION, analysis);
    PatternPictureContent content;
    content.title = std::filesystem::path(outcome.report.file).filename().string();
    content.d1 = outcome.report.d1;
    content.d2 = outcome.report.d2;
    // Points into the outcome, as the reference lines do, so the outcome must live until the
    // diffractogram is recorded.
    content.fit = &outcome.report.fit;
    if (outcome.report.drawReferenceLines) {
        content.referenceLines = &outcome.report.referenceLines;
    }
    Metafile diffractogram;
    // The lines drawn go back into the content for the report's text, so the recording has to come
    // before WriteReport. Where no reference lines are wanted this is nullopt.
    analysis.content.referenceLines =
        RecordReportDiffractogram(diffractogram, outcome.pattern, content);
    if (const WriteResult result = WriteReport(analysis.content, *report, &diffractogram);
        !result.ok) {
        return ReportWriteFailure(err, *report, result.error);
    }
    return kExitOk;
}

}  // namespace lemvo
