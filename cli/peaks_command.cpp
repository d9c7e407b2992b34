/*
 * Turns the command line of peaks into a checked request, reads and fits the pattern, and prints
 * the result. RunPeaks sets the order: parse, check the output files, read the pattern, then hand
 * over to RunPeaksOnPattern, which fits, corrects the breadths, writes the -o file and prints the
 * table or JSON. A step that fails writes its message to `err` and returns a status other than
 * kExitOk, which ends the run. The --plot and --report names are only checked here; the pattern
 * and report needed for drawing stay in the PeaksOutcome.
 */
#include "cli/peaks_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ostream>
#include <thread>

#include "analysis/pattern_for_fit.h"
#include "analysis/reference_lines.h"
#include "cli/analysis_report.h"
#include "cli/common_options.h"
#include "cli/json_writer.h"
#include "cli/pattern_command.h"
#include "files/display_text.h"
#include "files/mineral_file.h"
#include "files/peak_file.h"
#include "model/anode.h"
#include "model/number_text.h"
#include "model/order_tables.h"
#include "pattern/pattern_reader.h"
#include "pattern/radiation.h"

namespace lemvo {

namespace {

// The size is spelled out, so a new option must raise it: one entry too many does not compile,
// while too large a size leaves an empty definition at the end. The second field tells whether the
// option takes a value.
constexpr std::array<OptionDefinition, 16> kPeaksOptions{{
    {"--d1", true, "X", "D1 in Å, which with D2 predicts where each order lies"},
    {"--d2", true, "Y", "D2 in Å"},
    {"--all", false, {}, "fit every peak above the noise, without orders"},
    kOrdersOption,
    {"--breadth", true, "integral|fwhm", "the breadth -o writes (default integral)"},
    {"--wavelength", true, "L|Cu|Co|Fe|Cr|Mo",
     "replace the file's radiation (a number is one line, an anode its K-alpha pair)"},
    kBlockOption,
    {"-o", true, "OUT.pks",
     "write the fitted positions and breadths as a peak set (- standard output); a peak set "
     "holds no wavelength, so a pattern's other than Cu is named in a note"},
    {"--plot", true, "OUT.svg|png|pdf", "draw the pattern with the fits"},
    {"--reference-lines",
     false,
     {},
     "with --plot or --report, also draw the reference lines (other phases' "
     "reflections of reference_lines.dat and the components' orders) in the picture or the "
     "report's diffractogram"},
    {"--take-phase-peaks",
     false,
     {},
     "let an order take a peak at another phase's reference "
     "line (quartz, kaolinite, ... of reference_lines.dat), which it otherwise passes over"},
    {"--report", true, "OUT.pdf|html",
     "write a one-page report of the pattern's breadth-Q analysis: the file with its SHA-256, "
     "the pattern with its fitted orders, the fit and (by default) a Fine-tune from D1 and D2"},
    {"--no-fine-tune",
     false,
     {},
     "with --report, leave the Fine-tune out of the report, as the window's report is until "
     "Fine-tune d-spacings is pressed (the table and -o never hold one)"},
    kJsonOption,
    {"--instrument", true, "FILE.instrument",
     "correct the FWHM for the instrument profile in FILE with each peak's own eta"},
    {"--instrument-breadth", true, "B",
     "correct the FWHM for a constant instrument breadth B (°2θ)"},
}};

// Handed to kPeaksCommand as its last member; either of the two options is enough, since the
// report holds a diffractogram too.
bool DrawsPicture(const Arguments& args) {
    return args.Has("--plot") || args.Has("--report");
}

// A d-spacing option: a number above 0 Å.
bool ReadSpacing(const Arguments& args, std::string_view name, float& target, std::ostream& err) {
    // The value is dereferenced unchecked, so the option must be known to be present.
    // ParsePeaksRequest refuses a missing --d1 or --d2 before it calls this.
    const std::string text = *args.Value(name);
    const std::optional<float> value = ParseNumberArgument(text);
    // The finite test is needed beside the comparison because infinity is above 0 as well. 0 and
    // -7.1 fail the last test. `target` is assigned only after all three have passed.
    if (!value || !std::isfinite(*value) || !(*value > 0.0f)) {
        ReportError(err,
                    "option " + Quoted(name) + " needs a d-spacing above 0 Å, not " + Quoted(text),
                    kExitUsage);
        return false;
    }
    target = *value;
    return true;
}

// Reads the pattern file of the request and applies the --wavelength option.
// Returns kExitOk, or kExitFailure after the reader's one-line message.
int ReadPeaksPattern(const PeaksRequest& request, PatternInput& input, std::string& source,
                     std::string& sample, std::ostream& err) {
    PatternOptions options;
    options.block = request.block;
    Pattern pattern;
    std::string error;
    if (!ReadPatternFile(request.path, options, pattern, error)) {
        return ReportError(err, ToDisplayText(error), kExitFailure);
    }
    // The source and the sample name are taken out first because the pattern is moved from two
    // lines further on and must not be read after that.
    source = std::string(WavelengthSourceText(pattern.radiation.source));
    sample = pattern.sample;
    input = ToPatternInput(std::move(pattern));
    // The option works on the converted input, so it has to follow ToPatternInput, which would
    // otherwise put the file's radiation back. The source text changes with it, so that the report
    // names the option and not the file.
    if (request.wavelength) {
        ApplyWavelengthOption(*request.wavelength, input);
        source = std::string(WavelengthSourceText(WavelengthSource::kOption));
    }
    return kExitOk;
}

}  // namespace

const CommandDefinition kPeaksCommand{
    "peaks",
    "peaks FILE [--d1 X --d2 Y | --all] [--orders 1,2,5|all] [--breadth integral|fwhm] "
    "[--wavelength L] [--block N] [--instrument FILE | --instrument-breadth B] [-o OUT.pks] "
    "[--plot OUT.svg|png|pdf] [--take-phase-peaks] [--report OUT.pdf|html [--no-fine-tune]] "
    "[--reference-lines] [--json]",
    1,
    1,
    kPeaksOptions,
    RunPeaksCommand,
    DrawsPicture};

// Starts from a fresh request, so nothing of an earlier parse survives. A failure returns at once
// and leaves `request` partly filled; use it only after kExitOk. Options that exclude or need each
// other are mostly tested before values are parsed, so `--all --d1 abc` is reported as a conflict
// and not as a bad number.
int ParsePeaksRequest(const Arguments& args, PeaksRequest& request, std::ostream& err) {
    request = PeaksRequest{};
    request.path = args.operands.at(0);
    request.allPeaks = args.Has("--all");
    request.json = args.Has("--json");
    request.takePhasePeaks = args.Has("--take-phase-peaks");
    request.referenceLines = args.Has("--reference-lines");
    if (request.referenceLines && !args.Has("--plot") && !args.Has("--report")) {
        return ReportError(
            err,
            "option '--reference-lines' draws them on the picture: it needs --plot or --report",
            kExitUsage);
    }
    // Stored the other way round from the option: true is the default, also for a run without
    // --report, where it has no effect on the fit.
    request.fineTune = !args.Has("--no-fine-tune");
    if (!request.fineTune && !args.Has("--report")) {
        return ReportError(err,
                           "option '--no-fine-tune' leaves the Fine-tune out of the report: it "
                           "needs --report",
                           kExitUsage);
    }
    const bool d1 = args.Has("--d1");
    const bool d2 = args.Has("--d2");
    // With --all the d-spacings stay 0 and the orders stay empty. Options that build on orders are
    // refused here, so the code after the fit need not handle a peak set or a report without them.
    if (request.allPeaks) {
        if (d1 || d2 || args.Has("--orders")) {
            return ReportError(
                err,
                "option '--all' finds peaks without orders: it takes no --d1, --d2 or --orders",
                kExitUsage);
        }
        if (args.Has("-o")) {
            return ReportError(err,
                               "option '-o' writes the orders' peaks: it needs --d1 and --d2, "
                               "not --all",
                               kExitUsage);
        }
        if (args.Has("--report")) {
            return ReportError(err,
                               "option '--report' analyses the orders' peaks: it needs --d1 and "
                               "--d2, not --all",
                               kExitUsage);
        }
    } else {
        if (!d1 || !d2) {
            return ReportError(err, "peaks needs --d1 and --d2 (the orders' d-spacings) or --all",
                               kExitUsage);
        }
        // The || stops at the first bad spacing, so only one message is written even when both are
        // wrong.
        if (!ReadSpacing(args, "--d1", request.d1, err) ||
            !ReadSpacing(args, "--d2", request.d2, err)) {
            return kExitUsage;
        }
        // Every order is wanted until --orders narrows the set. For "1,2,5" the flags of these
        // three are 1 and the loop pushes 1, 2 and 5; it follows kOrders, not the text typed.
        OrderFlags flags{};
        flags.fill(1);
        if (const std::optional<std::string> text = args.Value("--orders")) {
            const std::optional<OrderFlags> given = ParseOrderList(*text);
            if (!given) {
                return ReportError(err,
                                   "option '--orders' needs \"all\" or a comma list of orders 1 to "
                                   "8, not " +
                                       Quoted(*text),
                                   kExitUsage);
            }
            flags = *given;
        }
        for (const Order l : kOrders) {
            if (flags[l] == 1) {
                request.orders.push_back(l.Number());
            }
        }
    }
    if (const std::optional<std::string> text = args.Value("--breadth")) {
        if (*text == "integral") {
            request.breadth = BreadthChoice::kIntegral;
        } else if (*text == "fwhm") {
            request.breadth = BreadthChoice::kFwhm;
        } else {
            return ReportError(
                err, "option '--breadth' needs integral or fwhm, not " + Quoted(*text), kExitUsage);
        }
    }
    if (const std::optional<std::string> text = args.Value("--wavelength")) {
        std::string error;
        request.wavelength = ParseWavelength(*text, error);
        if (!request.wavelength) {
            return ReportError(err, "option '--wavelength': " + error, kExitUsage);
        }
    }
    if (const std::optional<std::string> text = args.Value("--block")) {
        const std::optional<int> block = ParseBlockArgument(*text);
        if (!block) {
            return ReportError(err,
                               "option '--block' needs a scan number from 1, not " + Quoted(*text),
                               kExitUsage);
        }
        request.block = *block;
    }
    // An empty name is refused for -o, --plot and --report alike, so that later code can take a
    // filled optional as a usable name.
    if (const std::optional<std::string> out = args.Value("-o")) {
        if (out->empty()) {
            return ReportError(err, "option '-o' needs a file name", kExitUsage);
        }
        request.output = *out;
    }
    if (const std::optional<std::string> plot = args.Value("--plot")) {
        if (plot->empty()) {
            return ReportError(err, "option '--plot' needs a file name", kExitUsage);
        }
        request.plot = *plot;
    }
    if (const std::optional<std::string> report = args.Value("--report")) {
        if (report->empty()) {
            return ReportError(err, "option '--report' needs a file name", kExitUsage);
        }
        request.report = *report;
    }
    // ParseAnalysisOptions serves other options too, so it is called only when an instrument
    // option is present and only the two instrument fields are taken over. Its status is passed on
    // unchanged because an unreadable instrument file is a kExitFailure and not a kExitUsage.
    if (args.Has("--instrument") || args.Has("--instrument-breadth")) {
        AnalysisOptions options;
        if (const int status = ParseAnalysisOptions(args, options, err); status != kExitOk) {
            return status;
        }
        request.instrument = options.instrument;
        request.instrumentSource = options.instrumentSource;
    }
    return kExitOk;
}

// Nothing goes to `out` until the search has succeeded and the -o file is written. `report` is
// reset and filled with the request's data first, which the error message and the later steps read
// from it.
int RunPeaksOnPattern(const PeaksRequest& request, const PatternInput& pattern,
                      const std::string& wavelengthSource, PeaksReport& report, std::ostream& out,
                      std::ostream& err) {
    report = PeaksReport{};
    report.file = ToDisplayText(request.path);
    report.path = request.path;
    report.allPeaks = request.allPeaks;
    report.d1 = request.d1;
    report.d2 = request.d2;
    report.wavelength = pattern.wavelength1;
    // 0 stands for a single line; the table and the JSON test for a value above 0 before they show
    // a second wavelength.
    report.wavelength2 = HasKalpha2(pattern) ? pattern.wavelength2 : 0.0;
    report.wavelengthSource = wavelengthSource;
    report.breadth = request.breadth;
    report.instrument = request.instrument;
    report.instrumentSource = request.instrumentSource;
    // hardware_concurrency may return 0 where the number of cores is unknown, hence the lower
    // bound of one thread.
    PeakFitOptions options;
    // One command fits one pattern: its groups may use every core.
    options.threads = std::max(1u, std::thread::hardware_concurrency());
    options.takePhasePeaks = request.takePhasePeaks;
    // The lines are loaded whether or not they are drawn, because the fit takes them as well: an
    // order passes over a peak at another phase's line unless --take-phase-peaks is given.
    // request.referenceLines decides only about the drawing.
    options.referenceLines = ProgramReferenceLines(err);
    // Orders have a pair of d-spacings for which the lines can be worked out with the mineral
    // table. --all has no such pair and keeps the lines as loaded.
    if (!request.allPeaks) {
        MineralTable minerals;
        ReadMineralFile(minerals);
        options.referenceLines =
            ReferenceLinesForPair(options.referenceLines, request.d1, request.d2, minerals);
    }
    report.referenceLines = options.referenceLines;
    report.drawReferenceLines = request.referenceLines;
    report.fit = request.allPeaks
                     ? FitAllPeaks(pattern, options)
                     : FitBasalPeaks(pattern, request.d1, request.d2, request.orders, options);
    if (!report.fit.error.empty()) {
        return ReportError(err, "cannot search " + Quoted(report.file) + ": " + report.fit.error,
                           kExitFailure);
    }
    // Has to come before the -o file and the printing: both read report.corrections and fall back
    // to the measured breadths while it is empty.
    CorrectReportBreadths(report);
    if (request.output) {
        const WriteResult written =
            WriteOutputFile(*request.output,
                            ComposePeakFileText(PeakFieldsFromFit(report), request.d1, request.d2));
        if (!written.ok) {
            return ReportWriteFailure(err, *request.output, written.error);
        }
        // A peak set holds no wavelength, and the analysis of one takes the
        // default: a pattern measured with another says so, not dropping it
        // silently.
        if (wavelengthSource != "default") {
            // Built from the input and not from the file's radiation, so a --wavelength given by
            // the user is what the note names. A pattern whose file states the default wavelength
            // itself gets past the outer test, but IsDefaultWavelength then keeps the note away.
            Radiation radiation;
            radiation.alpha1 = pattern.wavelength1;
            radiation.alpha2 = pattern.wavelength2;
            radiation.ratio = pattern.wavelength2 > 0.0 ? pattern.ratio2 : 0.0;
            radiation.source = WavelengthSource::kFile;
            const std::optional<Wavelength> own = PatternWavelength(radiation);
            if (own && !IsDefaultWavelength(*own)) {
                err << kProgramName << ": note: " << ToDisplayText(*request.output)
                    << " holds no wavelength; the pattern's is " << DescribeWavelength(*own)
                    << ": analyse it with --wavelength " << FormatCsvNumber(own->value) << '\n';
            }
        }
    }
    if (request.json) {
        JsonWriter json(out);
        // WritePeaksMembers writes members only, so the enclosing object is opened and closed
        // here.
        json.BeginObject();
        WritePeaksMembers(json, report);
        json.EndObject();
        out << '\n';
    } else {
        WritePeaksTable(out, report);
    }
    return kExitOk;
}

// Problems in the table are notes and do not stop the run: the lines that could be read are still
// returned. With `used` false the table is not loaded at all, so no note appears either.
std::vector<PhaseReflection> ProgramReferenceLines(std::ostream& err, bool used) {
    if (!used) {
        return {};
    }
    const ReferenceLineTable table = LoadProgramReferenceLines();
    for (const std::string& problem : table.problems) {
        err << kProgramName << ": note: " << ToDisplayText(problem) << '\n';
    }
    return table.lines;
}

int RunPeaks(const Arguments& args, std::ostream& out, std::ostream& err, PeaksOutcome& outcome,
             PeaksRequest* checked) {
    PeaksRequest request;
    if (const int status = ParsePeaksRequest(args, request, err); status != kExitOk) {
        return status;
    }
    // Filled as soon as the command line is valid, so it holds the request even if reading or
    // fitting fails later. After a parse error it is left as it was.
    if (checked != nullptr) {
        *checked = request;
    }
    // A file that cannot be written is named before the pattern is read and
    // fitted, and before any of the results is printed.
    std::vector<std::string> outputs;
    for (const std::optional<std::string>& output :
         {request.output, request.plot, request.report}) {
        if (output) {
            outputs.push_back(*output);
        }
    }
    if (const int status = CheckOutputFiles(outputs, err); status != kExitOk) {
        return status;
    }
    std::string source;
    if (const int status = ReadPeaksPattern(request, outcome.pattern, source, outcome.sample, err);
        status != kExitOk) {
        return status;
    }
    // `outcome.pattern` is only read here while `outcome.report` is filled. If the search fails,
    // the pattern is already set but the report is incomplete, so the outcome counts only with
    // kExitOk.
    return RunPeaksOnPattern(request, outcome.pattern, source, outcome.report, out, err);
}

// The outcome ends with this call; a caller that wants to draw from it uses RunPeaks.
int RunPeaksCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    PeaksOutcome outcome;
    return RunPeaks(args, out, err, outcome);
}

}  // namespace lemvo
