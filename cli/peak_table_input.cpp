/*
 * Loads a peak table, which unlike a peak set file carries no d-spacings, into a PeakInput. The
 * d-spacings come from the options and, with the wavelength, let AssignPeakOrders match the
 * table's peaks to orders; the result goes into `input` and --orders is applied after it. The
 * caller must have set input.path.
 */
#include "cli/peak_table_input.h"

#include <ostream>

#include "analysis/file_kind.h"
#include "cli/command.h"
#include "files/display_text.h"
#include "files/peak_file.h"
#include "files/peak_table.h"
#include "files/text_reader.h"
#include "model/anode.h"

namespace lemvo {

int LoadPeakTableInput(const Arguments& args, PeakInput& input,
                       const std::optional<OrderFlags>& orders, std::ostream& err) {
    // Both are needed: `--d1` alone is refused as a usage fault before the file is opened, since
    // nothing in the table could supply the other.
    const std::optional<std::string> d1Text = args.Value("--d1");
    const std::optional<std::string> d2Text = args.Value("--d2");
    if (!d1Text || !d2Text) {
        return ReportError(
            err, "peak table " + Quoted(input.path) + " holds no d-spacings: give --d1 and --d2",
            kExitUsage);
    }
    // Already checked by the caller: both read as numbers.
    input.pair.D1 = ParseNumberArgument(*d1Text).value_or(0.0f);
    input.pair.D2 = ParseNumberArgument(*d2Text).value_or(0.0f);
    // Without --wavelength the default Wavelength is used for the assignment.
    Wavelength wavelength;
    if (const std::optional<std::string> text = args.Value("--wavelength")) {
        std::string error;
        wavelength = ParseWavelength(*text, error).value_or(Wavelength{});
    }

    TextReader reader = TextReader::OpenFile(input.path);
    if (!reader.opened())
        return ReportReadFailure(err, "peak table", input.path, reader);
    const PeakTableResult table = ReadPeakTable(reader);
    if (!table.ok) {
        // A measured pattern read as a table fails on its counts, which says
        // nothing of what to do instead.
        const std::string hint = IsPatternFileName(input.path) && !reader.readFailed()
                                     ? " (a measured pattern? " + PatternGivenForPeaksText() + ")"
                                     : "";
        return ReportError(
            err, "cannot read peak table " + Quoted(input.path) + ": " + table.error + hint,
            kExitFailure);
    }
    // Takes the d-spacings from input.pair, so the pair has to be filled before this call.
    const PeakAssignment assignment =
        AssignPeakOrders(table.table, input.pair.D1, input.pair.D2, wavelength.value);
    if (!assignment.ok) {
        return ReportError(err, "peak table " + Quoted(input.path) + ": " + assignment.error,
                           kExitFailure);
    }
    // Notes do not stop the load: they go to err, apart from the results, and the exit code stays
    // kExitOk.
    for (const std::string& note : assignment.notes) {
        err << kProgramName << ": " << ToDisplayText(input.path) << ", " << note << '\n';
    }

    // The selection given by --orders is set after the assignment is taken over, so it has the
    // last word.
    TakePeakAssignment(assignment, input);
    if (orders)
        input.peaks.selected = *orders;
    return kExitOk;
}

}  // namespace lemvo
