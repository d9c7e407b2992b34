/*
 * Runs the peaks command and saves its pattern as a picture. The --plot name is checked first;
 * then RunPeaks does the command's own work and fills a PeaksOutcome, RecordPeaksPicture records
 * that outcome into a Metafile, and SavePicture writes it under the given name. The first step to
 * fail ends the run with its exit code.
 */
#include "plot/peaks_picture.h"

#include <filesystem>
#include <ostream>
#include <string>

#include "cli/peaks_command.h"
#include "drawing/metafile.h"
#include "files/display_text.h"
#include "platform/picture_export.h"
#include "plot/pattern_picture.h"

namespace lemvo {

void RecordPeaksPicture(Metafile& picture, const PeaksOutcome& outcome) {
    PatternPictureContent content;
    content.title = std::filesystem::path(outcome.report.file).filename().string();
    // With allPeaks set, d1 and d2 stay at the content's defaults.
    if (!outcome.report.allPeaks) {
        content.d1 = outcome.report.d1;
        content.d2 = outcome.report.d2;
    }
    // The content only points at the fit and the lines, so the outcome must stay alive until the
    // recording is done.
    content.fit = &outcome.report.fit;
    if (outcome.report.drawReferenceLines) {
        content.referenceLines = &outcome.report.referenceLines;
    }
    RecordPatternPicture(picture, kDefaultPatternPictureWidth, outcome.pattern, content);
}

int RunPeaksPictureCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    const std::string path = args.Value("--plot").value_or("");
    // Refused before anything is read or written, as every usage fault.
    if (!path.empty() && !PictureFormatForPath(path)) {
        return ReportError(
            err,
            "option '--plot' needs a file name ending in .svg, .png or .pdf, not " + Quoted(path),
            kExitUsage);
    }
    PeaksOutcome outcome;
    if (const int status = RunPeaks(args, out, err, outcome); status != kExitOk) {
        return status;
    }
    Metafile picture;
    RecordPeaksPicture(picture, outcome);
    const WriteResult result = SavePicture(picture, path);
    if (!result.ok) {
        return ReportWriteFailure(err, path, result.error);
    }
    return kExitOk;
}

}  // namespace lemvo
