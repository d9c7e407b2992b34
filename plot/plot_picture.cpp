/*
 * Draws the fit of a peak set file as a picture file. RunPlotCommand checks -o and --width before
 * it loads anything, then LoadPeakInput fills the pair and the peaks, RecomputeFit derives the
 * table and the fit from them, RecordPlot records the drawing and SavePicture writes it. Each step
 * uses what the one before it filled in, and the first failure ends the run with its exit code.
 */
#include "plot/plot_picture.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <string>

#include "cli/peak_input.h"
#include "cli/plot_command.h"
#include "drawing/draw_plot.h"
#include "drawing/metafile.h"
#include "files/display_text.h"
#include "model/breadth_q_fit.h"
#include "platform/picture_export.h"

namespace lemvo {

namespace {

// A whole number in decimal digits only, within the plot's width range.
std::optional<int> ParseWidth(std::string_view text) {
    // Six characters hold 999999 at most, so the conversion below cannot overflow an int and its
    // error code needs no look. Leading zeros count: "000800" is read as 800, while "0000800" is
    // refused for its length.
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    // from_chars alone would take a minus sign, and would stop without an error at the first other
    // character, reading "80px" as 80.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < kPlotMinWidth || value > kPlotMaxWidth) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int RunPlotCommand(const Arguments& args, std::ostream& /*out*/, std::ostream& err) {
    const std::optional<std::string> path = args.Value("-o");
    if (!path) {
        return ReportError(err, "option '-o' is required: the picture file to write", kExitUsage);
    }
    if (!path->empty() && !PictureFormatForPath(*path)) {
        return ReportError(
            err, "option '-o' needs a file name ending in .svg, .png or .pdf, not " + Quoted(*path),
            kExitUsage);
    }
    int width = kPlotDefaultWidth;
    if (const std::optional<std::string> text = args.Value("--width")) {
        const std::optional<int> value = ParseWidth(*text);
        if (!value) {
            return ReportError(err,
                               "option '--width' needs a whole number from " +
                                   std::to_string(kPlotMinWidth) + " to " +
                                   std::to_string(kPlotMaxWidth) + ", not " + Quoted(*text),
                               kExitUsage);
        }
        width = *value;
    }
    PeakInput input;
    if (const int status = LoadPeakInput(args, input, err); status != kExitOk) {
        return status;
    }
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(input.pair, input.peaks, table, fit);

    Metafile picture;
    RecordPlot(picture, width, input.peaks, table, fit, input.pair);
    const WriteResult result = SavePicture(picture, *path);
    if (!result.ok) {
        return ReportWriteFailure(err, *path, result.error);
    }
    return kExitOk;
}

}  // namespace lemvo
