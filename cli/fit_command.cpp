/*
 * Runs the breadth-Q fit of one peak file and hands the results to the requested outputs. The
 * command line is checked and the input prepared first, then one fit and one analysis are computed
 * that every output shares. Files are written before anything is printed to the result stream, so
 * a failed write ends the command with a message and no results. A PDF needs a writer passed in by
 * the caller, while HTML is composed here.
 */
#include "cli/fit_command.h"

#include <ostream>

#include "analysis/fit_report_document.h"
#include "cli/analysis_report.h"
#include "cli/fit_report.h"
#include "cli/json_writer.h"
#include "cli/peak_input.h"
#include "cli/report_checksum.h"
#include "files/display_text.h"
#include "model/ascii_case.h"
#include "model/breadth_q_fit.h"

namespace lemvo {

namespace {

// Only --report is listed here; WithPeakOptions makes the full table from it at compile time.
constexpr auto kFitOptions = WithPeakOptions(std::array<OptionDefinition, 1>{
    {{"--report", true, "OUT.html|pdf",
      "write a one-page report (HTML or PDF; - the HTML on standard output)"}}});

// "-" is the HTML report on standard output.
bool IsHtmlReport(const std::string& path) {
    return path == "-" || EndsWithNoCase(path, ".html") || EndsWithNoCase(path, ".htm");
}

}  // namespace

// The two 1s demand exactly one operand. IsPdfReport is the picture test, so a command line asking
// for a PDF goes to lemvo-plot while an HTML report stays with lemvo-cli.
const CommandDefinition kFitCommand{
    "fit",       "fit FILE.pks [--orders 1,2,5|all] [--d1 X] [--d2 Y] [-o OUT.pks] [--json]",
    1,           1,
    kFitOptions, RunFitCommand,
    IsPdfReport};

// Without --report there is no path and the answer is false.
bool IsPdfReport(const Arguments& args) {
    const std::optional<std::string> path = args.Value("--report");
    return path && EndsWithNoCase(*path, ".pdf");
}

int RunFitCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    return RunFitCommandWithReports(args, out, err, nullptr);
}

int RunFitCommandWithReports(const Arguments& args, std::ostream& out, std::ostream& err,
                             PdfReportWriter pdf) {
    const std::optional<std::string> report = args.Value("--report");
    // The name is checked before the input is read, so a wrong ending is a usage error whatever
    // state the peak file is in.
    if (report && !IsHtmlReport(*report) && !IsPdfReport(args)) {
        return ReportError(
            err,
            "option '--report' needs a file name ending in .html or .pdf, not " + Quoted(*report),
            kExitUsage);
    }
    AnalysisOptions options;
    PeakInput input;
    InstrumentCorrection correction;
    if (const int status = PrepareAnalysis(args, options, input, correction, err);
        status != kExitOk) {
        return status;
    }
    // A copy, so that input.pair stays as it was prepared; the peak output, the report and the
    // printed results all take this pair.
    DSpacingPair pair = input.pair;
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(pair, input.peaks, table, fit);
    const FitAnalysis analysis = AnalyseFit(input, table, fit, options);
    const double wavelength = options.wavelength.value;

    // This comes before the report, so a report that fails afterwards leaves the peak output
    // already written.
    if (const int status = WritePeakOutput(args, input, pair, err); status != kExitOk) {
        return status;
    }
    if (report) {
        FitReportContent content;
        content.file = input.path;
        content.created = ReportTimestamp();
        content.version = LEMVO_VERSION;
        content.pair = pair;
        content.fit = fit;
        content.analysis = analysis;
        content.peaks = input.peaks;
        content.correction = correction;
        // The content keeps only a pointer to the options, so it must not outlive them; here it
        // ends with this block.
        content.options = &options;
        std::string why;
        content.fileSha256 = ReportChecksum(input.path, &why);
        // A missing checksum does not stop the report: a note goes to the error stream and the
        // exit status stays unaffected.
        if (content.fileSha256.empty()) {
            err << kProgramName << ": note: the report names no SHA-256 of "
                << ToDisplayText(input.path) << ": " << ToDisplayText(why) << '\n';
        }
        WriteResult written;
        if (IsHtmlReport(*report)) {
            written = WriteOutputFile(*report, ComposeFitReportHtml(content));
        } else if (pdf != nullptr) {
            written = pdf(content, *report);
        } else {
            // Reached for a PDF name when no writer was passed, as from RunFitCommand; written.ok
            // is still unset, so the text becomes the reason in the failure message.
            written.error = "a PDF report needs lemvo-plot";
        }
        if (!written.ok) {
            return ReportWriteFailure(err, *report, written.error);
        }
    }
    // CSV is tested first and replaces the other output entirely: neither the JSON object nor the
    // text tables are printed with it.
    if (options.table == AnalysisOptions::Table::kCsv) {
        WriteOrderTableCsv(out, analysis, options);
    } else if (args.Has("--json")) {
        JsonWriter json(out);
        json.BeginObject();
        json.FileNameMember("file", input.path);
        WriteFitMembers(json, input, pair, table, fit, wavelength);
        WriteAnalysisMembers(json, analysis, options);
        WriteInstrumentMembers(json, correction, options);
        json.EndObject();
        out << '\n';
    } else {
        WriteInstrumentText(out, correction, options);
        WriteFitTable(out, input, pair, table, fit, wavelength);
        if (options.table == AnalysisOptions::Table::kText) {
            out << '\n';
            WriteAnalysisText(out, analysis, options);
        } else {
            // Without the analysis text, the plain tables are followed by the wavelength note
            // instead.
            WriteWavelengthNote(out, options);
        }
    }
    return kExitOk;
}

}  // namespace lemvo
