/*
 * Runs the d-spacing refinement and reports the start, the search log and the best pair. One input
 * is fitted and analysed at both pairs, so the two results can be compared. Requested files are
 * written before the report, which comes out as a CSV table, JSON or text. A refused search writes
 * no files and ends with a failure status, after the JSON if that was asked for.
 */
#include "cli/refine_command.h"

#include <algorithm>
#include <memory>
#include <ostream>

#include "cli/analysis_report.h"
#include "cli/fit_report.h"
#include "cli/json_writer.h"
#include "cli/peak_input.h"
#include "cli/surface_csv.h"
#include "cli/text_table.h"
#include "files/atomic_write.h"
#include "model/number_text.h"
#include "statistics/refinement_surface.h"

namespace lemvo {

namespace {

// The results dialog's column header above the list.
constexpr std::string_view kResultsHeader = "     1-R          D1              D2";

void WritePairWithR(std::ostream& out, const DSpacingPair& pair, float r) {
    TextTable table;
    table.AddColumn("D1 (Å)", TextTable::Align::kRight);
    table.AddColumn("D2 (Å)", TextTable::Align::kRight);
    table.AddColumn("R", TextTable::Align::kRight);
    table.AddRow({WithoutNegativeZero(FormatFixed3(pair.D1)),
                  WithoutNegativeZero(FormatFixed3(pair.D2)),
                  WithoutNegativeZero(FormatFixed3(r))});
    table.Write(out);
}

// Only --surface is spelled out here; the other options of the command come from WithPeakOptions.
constexpr auto kRefineOptions = WithPeakOptions(std::array<OptionDefinition, 1>{
    {{"--surface", true, "OUT.csv",
      "write R over the searched grid (d1_A,d2_A,R; - standard output)"}}});

}  // namespace

const CommandDefinition kRefineCommand{
    "refine",
    "refine FILE.pks [--orders 1,2,5|all] [--d1 X] [--d2 Y] [-o OUT.pks] [--json]",
    1,
    1,
    kRefineOptions,
    RunRefineCommand};

int RunRefineCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    // Checked before the search, which would otherwise run (and -o be written)
    // for an output that cannot be.
    if (args.Value("--surface") == "") {
        return ReportError(err, "option '--surface' needs a file name", kExitUsage);
    }
    AnalysisOptions options;
    PeakInput input;
    InstrumentCorrection correction;
    // Any status but kExitOk ends the command before the search and is returned as it is.
    if (const int status = PrepareAnalysis(args, options, input, correction, err);
        status != kExitOk) {
        return status;
    }
    const double wavelength = options.wavelength.value;
    // The search starts from the R of a fresh fit of the input, as the analysis
    // dialog's recompute leaves it.
    const DSpacingPair start = input.pair;
    OrderQTable startTable;
    BreadthQFit startFit;
    RecomputeFit(start, input.peaks, startTable, startFit);

    // The search changes the pair, table and fit it is given, so it gets copies; the start values
    // are still needed for the report.
    DSpacingPair best = start;
    OrderQTable table = startTable;
    BreadthQFit fit = startFit;
    auto log = std::make_unique<RefinementLog>();
    const bool refused =
        RefineDSpacings(best, input.peaks, table, fit, *log) == RefineStatus::kRefused;
    // The search leaves the fit of the last grid point; recompute at the best pair.
    RecomputeFit(best, input.peaks, table, fit);
    // Both analyses use the same peaks and options, so they differ only through the pair and its
    // fit.
    const FitAnalysis startAnalysis = AnalyseFit(input, startTable, startFit, options);
    const FitAnalysis bestAnalysis = AnalyseFit(input, table, fit, options);

    if (!refused) {
        // A failed write returns at once, so no report follows that would suggest the file exists.
        if (const int status = WritePeakOutput(args, input, best, err); status != kExitOk) {
            return status;
        }
        // Computed apart from the search, which stays as fast as it is.
        if (const std::optional<std::string> path = args.Value("--surface")) {
            // Computed from the starting pair, not the best one, because the searched grid belongs
            // to the start.
            const RefinementSurface surface = ComputeRefinementSurface(start, input.peaks);
            const WriteResult result = WriteOutputFile(*path, ComposeSurfaceCsv(surface));
            if (!result.ok) {
                return ReportWriteFailure(err, *path, result.error);
            }
        }
    }

    // The CSV table takes the place of both JSON and text. A refused search skips it and goes on
    // to the failure below.
    if (options.table == AnalysisOptions::Table::kCsv && !refused) {
        WriteOrderTableCsv(out, bestAnalysis, options);
        return kExitOk;
    }
    if (args.Has("--json")) {
        JsonWriter json(out);
        json.BeginObject();
        json.FileNameMember("file", input.path);
        // These members at the top level describe the starting pair; the same set for the best
        // pair goes into the nested "fit" object, where the names cannot clash.
        WriteFitMembers(json, input, start, startTable, startFit, wavelength);
        WriteAnalysisMembers(json, startAnalysis, options);
        WriteInstrumentMembers(json, correction, options);
        json.Key("start");
        json.BeginObject();
        json.Member("d1", start.D1);
        json.Member("d2", start.D2);
        json.Member("R", startFit.R);
        // The text form matches what WritePairWithR prints, while "R" carries the number itself.
        json.Member("R_text", WithoutNegativeZero(FormatFixed3(startFit.R)));
        json.EndObject();
        json.Key("lines");
        json.BeginArray();
        const int written = std::min<int>(log->count, RefinementLog::kCapacity);
        for (int k = 1; k <= written; ++k) {
            json.String(log->Line(k));
        }
        json.EndArray();
        json.Member("count", static_cast<int>(log->count));
        json.Member("improvements", static_cast<long long>(log->improvements));
        json.Key("best");
        json.BeginObject();
        json.Member("d1", best.D1);
        json.Member("d2", best.D2);
        json.EndObject();
        json.Member("refused", refused);
        json.Key("fit");
        json.BeginObject();
        WriteFitMembers(json, input, best, table, fit, wavelength);
        WriteAnalysisMembers(json, bestAnalysis, options);
        json.EndObject();
        json.EndObject();
        out << '\n';
    }
    // Placed after the JSON, so a refused search still delivers its object with "refused" set to
    // true, yet exits with a failure. In text form only the error message appears.
    if (refused) {
        return ReportError(err, kRefusedText, kExitFailure);
    }
    // The JSON object is complete by now; going on would add text after it.
    if (args.Has("--json")) {
        return kExitOk;
    }

    WriteInstrumentText(out, correction, options);
    out << "Start\n";
    WritePairWithR(out, start, startFit.R);
    out << '\n' << kResultsHeader << '\n';
    // The list may be shorter than the log's count, so both numbers are printed.
    const std::vector<std::string> listed = ListRefinementLines(*log);
    for (const std::string& line : listed) {
        out << line << '\n';
    }
    out << '\n'
        << "Log lines: " << log->count << " (" << listed.size()
        << " listed), improving grid points: " << log->improvements << "\n\n";
    out << "Best pair\n";
    WriteFitTable(out, input, best, table, fit, wavelength);
    if (options.table == AnalysisOptions::Table::kText) {
        out << '\n';
        WriteAnalysisText(out, bestAnalysis, options);
    } else {
        // Without the analysis table, the note on the wavelength is still printed.
        WriteWavelengthNote(out, options);
    }
    return kExitOk;
}

}  // namespace lemvo
