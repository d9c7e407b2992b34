#include "cli/batch_command.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "analysis/file_kind.h"
#include "analysis/pattern_for_fit.h"
#include "analysis/peak_origin.h"
#include "cli/analysis_report.h"
#include "cli/common_options.h"
#include "cli/csv_row.h"
#include "cli/json_writer.h"
#include "cli/ordered_jobs.h"
#include "cli/parallel_each.h"
#include "cli/peak_input.h"
#include "cli/peaks_command.h"
#include "cli/peaks_report.h"
#include "cli/text_table.h"
#include "files/display_text.h"
#include "model/breadth_q_fit.h"
#include "model/number_text.h"
#include "model/refinement.h"
#include "profile/basal_peaks.h"

namespace lemvo {

namespace {

constexpr std::array<OptionDefinition, 12> kBatchOptions{{
    {"--d1", true, "X", "D1 in Å (instead of a peak set's; a pattern needs it)"},
    {"--d2", true, "Y", "D2 in Å (instead of a peak set's; a pattern needs it)"},
    kOrdersOption,
    {"--refine", false, {}, "also refine D1 and D2 of each file (best_d1_A,best_d2_A,best_R)"},
    {"--wavelength", true, "L|Cu|Co|Fe|Cr|Mo",
     "wavelength of the mean sizes in Å or an anode's K-alpha mean (default: a pattern's own, "
     "else Cu 1.541838)"},
    kInstrumentOption,
    kInstrumentBreadthOption,
    {"--csv", false, {}, "print CSV rows instead of the table"},
    {"--json", false, {}, "print one JSON object instead of the table"},
    kWeightedOption,
    {"--jobs", true, "N", "fit this many files at once (default: the number of cores)"},
    {"--take-phase-peaks",
     false,
     {},
     "let a pattern's order take a peak at another phase's "
     "reference line (reference_lines.dat), which it otherwise passes over"},
}};

// The batch reads at most this many files; a shell glob rarely gives more.
constexpr int kMaxFiles = 100000;

// A pattern as ReadPatternForFit gave it without --wavelength, kept from the
// pass that looks for a file's own radiation so that the analysis does not
// read the file again.
struct ReadPattern {
    PatternInput data;
    Radiation radiation;
};

// The patterns that pass keeps for the analysis, by the points' bytes: enough
// for a long list of usual patterns, with the memory bounded however long the
// list; a pattern beyond it is read again in its turn.
constexpr std::size_t kKeptPatternBytes = std::size_t{64} * 1024 * 1024;

std::size_t PointBytes(const PatternInput& data) {
    return (data.twoTheta.size() + data.counts.size()) * sizeof(double);
}

// What the pass before the rows learnt of one file, so that the analysis
// neither tells its kind nor reads it again: whether it is a pattern (unset
// where the pass did not get to it) and the pattern as read, where kept.
struct FirstLook {
    std::optional<bool> pattern;
    std::optional<ReadPattern> read;
};

struct BatchRow {
    std::string file;
    std::string status = "ok";
    bool ok = false;
    int n = 0;
    std::vector<int> orders;
    DSpacingPair pair{};
    BreadthQFit fit{};
    double meanSize = 0.0;
    LineStatistics statistics;
    bool refined = false;
    DSpacingPair best{};
    float bestR = 0.0f;
    // The wavelength of the mean size: the command's, or a pattern's own.
    Wavelength wavelength;
    bool fileWavelength = false;
    // What a reader of the fit must know beside its numbers, as the report
    // lists them under the statistics.
    std::vector<std::string> warnings;
    // The lines this file adds to standard error (left-out peaks, corrections,
    // warnings), written beside its row so that they keep the order of the files.
    std::string notes;
};

// The basal peaks of a measured pattern as a peak set: every order the
// pattern fit finds, with its integral breadth (its FWHM where an instrument
// correction follows, since the instrument profile holds FWHM) and that
// breadth's standard error. Without --wavelength, `fileWavelength` receives
// the wavelength the pattern's own radiation proposes, if it names one, and
// `handed` the fitted orders as a pattern's fit hands them to the analysis.
// Returns "" or the reason the file fails.
std::string LoadPatternPeaks(const std::string& file, const Arguments& args,
                             const AnalysisOptions& options,
                             const std::vector<PhaseReflection>& referenceLines, PeakInput& input,
                             std::optional<Wavelength>& fileWavelength,
                             std::optional<ReadPattern>& kept,
                             std::vector<HandedReflection>& handed) {
    const std::optional<std::string> d1 = args.Value("--d1");
    const std::optional<std::string> d2 = args.Value("--d2");
    if (!d1 || !d2)
        return "a pattern holds no d-spacings: give --d1 and --d2";
    input = PeakInput{};
    input.path = file;
    input.pair = DSpacingPair{ParseNumberArgument(*d1).value_or(0.0f),
                              ParseNumberArgument(*d2).value_or(0.0f)};
    PatternInput data;
    Radiation radiation;
    const bool option = args.Has("--wavelength");
    if (kept) {
        data = std::move(kept->data);
        radiation = kept->radiation;
        kept.reset();
    } else if (const std::string unread = ReadPatternForFit(
                   file, option ? &options.wavelength : nullptr, data, &radiation);
               !unread.empty()) {
        return unread;
    }
    fileWavelength = option ? std::nullopt : PatternWavelength(radiation);
    // The orders are searched as peaks searches them, one fit of a peak.
    PeakFitOptions fitOptions;
    fitOptions.referenceLines = referenceLines;
    fitOptions.takePhasePeaks = args.Has("--take-phase-peaks");
    const PeakFitResult fit =
        FitBasalPeaks(data, input.pair.D1, input.pair.D2, {1, 2, 3, 4, 5, 6, 7, 8}, fitOptions);
    if (!fit.error.empty())
        return ToDisplayText(file) + ": " + fit.error;
    const BreadthChoice breadth =
        options.instrument ? BreadthChoice::kFwhm : BreadthChoice::kIntegral;
    bool any = false;
    for (const FittedPeak& row : fit.peaks) {
        if (row.status != PeakStatus::kFitted || row.order < 1 || row.order > kOrderCount)
            continue;
        const Order l(row.order);
        const double b = ChosenBreadth(row, breadth);
        if (!(row.position > 0.0 && row.position < 180.0 && b > 0.0 && b < 180.0))
            continue;
        input.peaks.position[l] = static_cast<float>(row.position);
        input.peaks.breadth[l] = static_cast<float>(b);
        input.peaks.selected[l] = 1;
        input.breadthError[l] =
            breadth == BreadthChoice::kFwhm ? row.sigma.fwhm : row.sigma.integralBreadth;
        input.eta[l] = row.eta;
        any = true;
    }
    if (!any)
        return ToDisplayText(file) + ": no basal peak found for these d-spacings";
    input.hasBreadthErrors = true;
    handed = HandedReflections(fit.peaks, input.peaks);
    if (const std::optional<std::string> orders = args.Value("--orders")) {
        input.peaks.selected = ParseOrderList(*orders).value_or(input.peaks.selected);
    }
    return "";
}

// A message written for one file, without the program's prefix and line end:
// the reason that stands in the file's row.
std::string Reason(const std::string& message) {
    std::string reason = message;
    const std::string prefix = std::string(kProgramName) + ": ";
    if (reason.rfind(prefix, 0) == 0)
        reason.erase(0, prefix.size());
    const std::size_t end = reason.find('\n');
    if (end != std::string::npos)
        reason.erase(end);
    return reason.empty() ? "failed" : reason;
}

// A line of standard error about one file: the program, the file, the text.
std::string FileNote(const std::string& file, const std::string& text) {
    return std::string(kProgramName) + ": " + ToDisplayText(file) + ": " + text + '\n';
}

// The row of one file. Runs on several threads at once: it reads only its
// arguments and keeps every result in the row.
// `look` is what the pass before the rows learnt of the file, if anything.
BatchRow AnalyseFile(const std::string& file, const Arguments& args,
                     const AnalysisOptions& commandOptions,
                     const std::vector<PhaseReflection>& referenceLines, FirstLook& look) {
    BatchRow row;
    row.file = file;
    row.wavelength = commandOptions.wavelength;
    AnalysisOptions options = commandOptions;
    Arguments one;
    one.operands = {file};
    for (const char* name : {"--d1", "--d2", "--orders", "--wavelength"}) {
        if (const std::optional<std::string> value = args.Value(name))
            one.options[name] = *value;
    }
    PeakInput input;
    std::ostringstream messages;
    const bool pattern =
        look.pattern ? *look.pattern : DetectFileKind(file).kind == FileKind::kPattern;
    // Where a pattern's peaks came from: its orders at an interval's edge are
    // warned of. Its breadths are corrected whenever an instrument is named,
    // so no missing correction is.
    std::optional<PeakOrigin> origin;
    if (pattern) {
        std::optional<Wavelength> own;
        origin.emplace();
        origin->patternFile = file;
        const std::string reason = LoadPatternPeaks(file, args, options, referenceLines, input, own,
                                                    look.read, origin->reflections);
        if (!reason.empty()) {
            row.status = reason;
            return row;
        }
        // A copper file's own lines give the default, which needs no naming.
        if (own && !IsDefaultWavelength(*own)) {
            row.wavelength = options.wavelength = *own;
            row.fileWavelength = true;
        }
    } else if (LoadPeakInput(one, input, messages) != kExitOk) {
        row.status = Reason(messages.str());
        return row;
    }
    // Notes about left-out peaks and corrections go on, named by the file.
    std::ostringstream notes;
    ApplyInstrumentCorrection(input, options, notes);
    row.notes = messages.str();  // these name the file already
    std::istringstream noteLines(notes.str());
    for (std::string line; std::getline(noteLines, line);) {
        row.notes += FileNote(file, Reason(line));
    }
    if (options.weighted) {
        std::ostringstream why;
        if (CheckWeightsAvailable(input, why) != kExitOk) {
            row.status = Reason(why.str());
            return row;
        }
    }
    row.pair = input.pair;
    OrderQTable table;
    RecomputeFit(row.pair, input.peaks, table, row.fit);
    row.n = FitPointCount(row.fit);
    for (const Order l : kOrders) {
        if (input.peaks.selected[l] == 1)
            row.orders.push_back(l.Number());
    }
    row.meanSize = MeanSizeWith(row.fit.slope, row.fit.intercept, row.wavelength.value);
    const FitAnalysis analysis = AnalyseFit(input, table, row.fit, options);
    row.statistics = analysis.statistics;
    row.ok = true;
    if (args.Has("--refine")) {
        DSpacingPair best = row.pair;
        BreadthQFit fit = row.fit;
        auto log = std::make_unique<RefinementLog>();
        if (RefineDSpacings(best, input.peaks, table, fit, *log) == RefineStatus::kRefused) {
            row.status = std::string(kRefusedText);
            row.ok = false;
        } else {
            RecomputeFit(best, input.peaks, table, fit);
            row.refined = true;
            row.best = best;
            row.bestR = fit.R;
        }
    }
    // The warnings of the fit at the given pair, as its report lists them.
    const PeakOrigin* from = origin ? &*origin : nullptr;
    row.warnings = AnalysisWarnings(
        row.statistics, row.refined, from, input.peaks,
        AnalysisComposition(analysis.rows, input.peaks, from, row.pair.D1, row.pair.D2));
    for (const std::string& warning : row.warnings) {
        row.notes += FileNote(file, warning);
    }
    return row;
}

std::string OrderList(const std::vector<int>& orders) {
    std::string text;
    for (int l : orders) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(l);
    }
    return text;
}

std::string Optional(const std::optional<double>& value) {
    return value ? FormatCsvNumber(*value) : std::string();
}

// Which rows give a column its value: every row, a fitted one, or a refined
// one; the others leave it empty.
enum class ColumnPart { kEvery, kFitted, kRefined };

// One column of the batch: its CSV name, the text of a row in the CSV (every
// digit that reads back), and, where the table shows it otherwise, the text
// the windows show.
struct BatchColumn {
    const char* name;
    ColumnPart part;
    std::string (*csv)(const BatchRow&);
    std::string (*shown)(const BatchRow&) = nullptr;
};

std::string Unbounded(const std::optional<double>& value) {
    return value ? WithoutNegativeZero(FormatFixed0(*value)) : "unbounded";
}

constexpr std::array<BatchColumn, 15> kBatchColumns{{
    {"file", ColumnPart::kEvery, [](const BatchRow& r) { return ToDisplayText(r.file); }},
    {"status", ColumnPart::kEvery, [](const BatchRow& r) { return r.status; }},
    {"n", ColumnPart::kFitted, [](const BatchRow& r) { return std::to_string(r.n); }},
    {"orders", ColumnPart::kFitted, [](const BatchRow& r) { return OrderList(r.orders); }},
    {"d1_A", ColumnPart::kFitted, [](const BatchRow& r) { return FormatCsvFloat(r.pair.D1); }},
    {"d2_A", ColumnPart::kFitted, [](const BatchRow& r) { return FormatCsvFloat(r.pair.D2); }},
    {"slope", ColumnPart::kFitted, [](const BatchRow& r) { return FormatCsvFloat(r.fit.slope); },
     [](const BatchRow& r) { return FormatCsvNumber(r.fit.slope, 6); }},
    {"intercept", ColumnPart::kFitted,
     [](const BatchRow& r) { return FormatCsvFloat(r.fit.intercept); },
     [](const BatchRow& r) { return FormatCsvNumber(r.fit.intercept, 6); }},
    {"R", ColumnPart::kFitted, [](const BatchRow& r) { return FormatCsvFloat(r.fit.R); },
     [](const BatchRow& r) { return WithoutNegativeZero(FormatFixed3(r.fit.R)); }},
    {"mean_size_A", ColumnPart::kFitted,
     [](const BatchRow& r) { return FormatCsvNumber(r.meanSize); },
     [](const BatchRow& r) { return WithoutNegativeZero(FormatFixed0(r.meanSize)); }},
    {"mean_size_low_A", ColumnPart::kFitted,
     [](const BatchRow& r) { return Optional(r.statistics.meanSizeLow); },
     [](const BatchRow& r) { return Unbounded(r.statistics.meanSizeLow); }},
    {"mean_size_high_A", ColumnPart::kFitted,
     [](const BatchRow& r) { return Optional(r.statistics.meanSizeHigh); },
     [](const BatchRow& r) { return Unbounded(r.statistics.meanSizeHigh); }},
    {"best_d1_A", ColumnPart::kRefined, [](const BatchRow& r) { return FormatCsvFloat(r.best.D1); },
     [](const BatchRow& r) { return WithoutNegativeZero(FormatFixed3(r.best.D1)); }},
    {"best_d2_A", ColumnPart::kRefined, [](const BatchRow& r) { return FormatCsvFloat(r.best.D2); },
     [](const BatchRow& r) { return WithoutNegativeZero(FormatFixed3(r.best.D2)); }},
    {"best_R", ColumnPart::kRefined, [](const BatchRow& r) { return FormatCsvFloat(r.bestR); },
     [](const BatchRow& r) { return WithoutNegativeZero(FormatFixed3(r.bestR)); }},
}};

// The row's first `columns` fields, each from its column: the CSV's texts, or
// with `shown` the table's.
std::vector<std::string> RowFields(const BatchRow& row, std::size_t columns, bool shown) {
    const bool fitted = row.n > 0 || row.ok;
    std::vector<std::string> fields;
    for (std::size_t c = 0; c < columns; ++c) {
        const BatchColumn& column = kBatchColumns[c];
        const bool given = column.part == ColumnPart::kEvery ||
                           (column.part == ColumnPart::kFitted && fitted) ||
                           (column.part == ColumnPart::kRefined && row.refined);
        if (!given) {
            fields.emplace_back();
        } else {
            fields.push_back(shown && column.shown != nullptr ? column.shown(row)
                                                              : column.csv(row));
        }
    }
    return fields;
}

// What the help says beside the options.
constexpr std::string_view kBatchNotes =
    "The files are fitted on --jobs threads (default: one per core); the CSV rows\n"
    "are written in the order of the command line as each is ready, each row in\n"
    "one write, so a batch that is stopped keeps its finished rows and several\n"
    "batches appending to one file never split a row. The table and the JSON are\n"
    "written when every file is done. The output is the same for any --jobs.\n"
    "\n"
    "A fit that stands with a warning (fewer than 3 orders, a negative or unbounded\n"
    "mean size, an R that is not significant, ...) keeps its row as it is; the\n"
    "warnings go to standard error, one line each after the file's name, and into\n"
    "the JSON as each file's \"warnings\".\n"
    "\n"
    "A large archive on several machines: task K of a job array of M tasks (K from\n"
    "0) takes every M-th file (one name a line, so names may hold blanks),\n"
    "  printf '%s\\n' archive/*.xy | awk -v k=$K -v m=$M 'NR % m == k' |\n"
    "    xargs -r -d '\\n' lemvo-cli batch --d1 17 --d2 10 --csv > part-$K.csv\n"
    "and one merge keeps the first header line; every row names its file, so no\n"
    "sort is needed:\n"
    "  awk -F, 'NR == 1 || !($1 == \"file\" && $2 == \"status\")' part-*.csv > all.csv\n"
    "Give every task the same options (with --wavelength, or with no file naming\n"
    "a radiation of its own, every part has the same columns).\n";

constexpr unsigned kMaxJobs = 1024;

// The rows that may wait for a slower one before them: a row is small, and
// this many let the other threads go on through a long list while one fits
// a pattern a thousand times the usual size.
constexpr std::size_t kRowsWaiting = 4096;

// --jobs N: a whole number 1 ... kMaxJobs; by default one thread per core.
std::optional<unsigned> ParseJobs(const Arguments& args) {
    const std::optional<std::string> text = args.Value("--jobs");
    if (!text) {
        return std::max(1u, std::thread::hardware_concurrency());
    }
    unsigned value = 0;
    const auto result = std::from_chars(text->data(), text->data() + text->size(), value);
    if (text->empty() || result.ec != std::errc() || result.ptr != text->data() + text->size() ||
        value < 1 || value > kMaxJobs) {
        return std::nullopt;
    }
    return value;
}

// Writes `text` whole: on the process's standard output with one write(2)
// (repeated only for what a signal or a full pipe left over), so that a row
// is never split between batches that append to one file or share a pipe;
// on any other stream as a flushed piece. False when it could not be written.
bool WriteWhole(std::ostream& out, const std::string& text) {
    if (&out != &std::cout) {
        out << text << std::flush;
        return static_cast<bool>(out);
    }
    std::cout.flush();
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::cout.setstate(std::ios::badbit);  // the program reports it
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether a CSV of these files needs the wavelength columns: --wavelength
// names one other than the default, or, without it, some pattern among them
// names a radiation of its own other than the default. Decided before the
// first row, so that the rows can be written as they come; tells each file's
// kind and reads the patterns' radiation, in parallel and in no fixed order,
// and stops once one names one. What it learns is kept in `looks` (by
// operand), the patterns within kKeptPatternBytes, for the analysis to take
// instead of looking again; which patterns are kept does not change a row.
bool NeedsWavelengthColumns(const Arguments& args, const AnalysisOptions& options, unsigned jobs,
                            std::vector<FirstLook>& looks) {
    // --wavelength stands above every file's: named where it is not the default.
    if (args.Has("--wavelength"))
        return !IsDefaultWavelength(options.wavelength);
    std::atomic<bool> found{false};
    std::atomic<std::size_t> keptBytes{0};
    RunEach(args.operands.size(), jobs, [&](std::size_t k) {
        const std::string& file = args.operands[k];
        FirstLook& look = looks[k];
        look.pattern = DetectFileKind(file).kind == FileKind::kPattern;
        if (!*look.pattern)
            return true;
        std::optional<ReadPattern> read(std::in_place);
        if (!ReadPatternForFit(file, nullptr, read->data, &read->radiation).empty())
            return true;  // the analysis says why in the file's row
        const std::optional<Wavelength> own = PatternWavelength(read->radiation);
        if (own.has_value() && !IsDefaultWavelength(*own)) {
            found.store(true, std::memory_order_relaxed);
            return false;
        }
        // Reserve the pattern's bytes, if they are still free.
        const std::size_t bytes = PointBytes(read->data);
        std::size_t used = keptBytes.load(std::memory_order_relaxed);
        while (bytes <= kKeptPatternBytes - used) {
            if (keptBytes.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed)) {
                look.read = std::move(read);
                break;
            }
        }
        return !found.load(std::memory_order_relaxed);
    });
    return found.load();
}

}  // namespace

const CommandDefinition kBatchCommand{
    "batch",
    "batch FILE... [--d1 X --d2 Y] [--refine] [--instrument FILE] [--jobs N] [--csv | --json]",
    1,
    kMaxFiles,
    kBatchOptions,
    RunBatchCommand,
    nullptr,
    kBatchNotes};

int RunBatchCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    if (args.Has("--csv") && args.Has("--json")) {
        return ReportError(err, "options '--csv' and '--json' exclude each other", kExitUsage);
    }
    const std::optional<unsigned> jobs = ParseJobs(args);
    if (!jobs) {
        return ReportError(err,
                           "option '--jobs' needs a whole number from 1 to " +
                               std::to_string(kMaxJobs) + ", not " + Quoted(*args.Value("--jobs")),
                           kExitUsage);
    }
    AnalysisOptions options;
    if (const int status = ParseAnalysisOptions(args, options, err); status != kExitOk) {
        return status;
    }
    // Check the shared options once, on the first file's behalf: a wrong
    // --d1 is the command line's fault, not the files'.
    for (const char* name : {"--d1", "--d2"}) {
        if (const std::optional<std::string> v = args.Value(name); v && !ParseNumberArgument(*v)) {
            return ReportError(err, "option " + Quoted(name) + " needs a number, not " + Quoted(*v),
                               kExitUsage);
        }
    }
    if (const std::optional<std::string> v = args.Value("--orders"); v && !ParseOrderList(*v)) {
        return ReportError(
            err,
            "option '--orders' needs \"all\" or a comma list of orders 1 to 8, not " + Quoted(*v),
            kExitUsage);
    }
    const bool refine = args.Has("--refine");
    const bool csv = args.Has("--csv");
    const std::size_t count = args.operands.size();
    // Progress only for a person watching: standard error a terminal.
    const bool progress = &err == &std::cerr && isatty(STDERR_FILENO) == 1 && count > 1;
    // The refined columns come last and only with --refine.
    const std::size_t columns =
        refine ? kBatchColumns.size()
               : static_cast<std::size_t>(std::count_if(
                     kBatchColumns.begin(), kBatchColumns.end(),
                     [](const BatchColumn& c) { return c.part != ColumnPart::kRefined; }));

    // A pattern's own wavelength adds two columns, so that every row says
    // which wavelength its mean size used; without one the CSV is as ever.
    std::vector<FirstLook> looks(count);
    const bool ownWavelengths = csv && NeedsWavelengthColumns(args, options, *jobs, looks);
    const std::string commandSource = args.Has("--wavelength") ? "option" : "default";
    if (csv) {
        std::string header;
        for (std::size_t c = 0; c < columns; ++c)
            header += std::string(c ? "," : "") + kBatchColumns[c].name;
        if (ownWavelengths)
            header += ",wavelength_A,wavelength_source";
        if (!WriteWhole(out, header + '\n'))
            return kExitFailure;
    }

    // The orders of a pattern are searched with the reference lines.
    const std::vector<PhaseReflection> referenceLines = ProgramReferenceLines(err);

    // The CSV writes each row as it comes; the table and the JSON keep them.
    std::vector<BatchRow> rows;
    bool anyFailed = false;
    const bool written = RunOrdered<BatchRow>(
        count, *jobs, kRowsWaiting,
        [&](std::size_t k) {
            return AnalyseFile(args.operands[k], args, options, referenceLines, looks[k]);
        },
        [&](std::size_t k, BatchRow&& row) {
            if (progress)
                err << "\r\x1b[K";
            err << row.notes;
            if (progress) {
                err << "\rbatch: " << (k + 1) << '/' << count << ' '
                    << ToDisplayText(args.operands[k]).substr(0, 60) << "\x1b[K";
            }
            err << std::flush;
            anyFailed = anyFailed || !row.ok;
            if (!csv) {
                rows.push_back(std::move(row));
                return true;
            }
            std::string line = ComposeCsvRow(RowFields(row, columns, false));
            if (ownWavelengths) {
                line += ',' + FormatCsvNumber(row.wavelength.value) + ',' +
                        (row.fileWavelength ? "file" : commandSource);
            }
            return WriteWhole(out, line + '\n');
        });
    if (progress)
        err << "\r\x1b[K" << std::flush;
    if (!written)
        return kExitFailure;

    if (csv) {
        // Every row is written.
    } else if (args.Has("--json")) {
        JsonWriter json(out);
        json.BeginObject();
        json.Member("wavelength", options.wavelength.value);
        json.Key("files");
        json.BeginArray();
        for (const BatchRow& row : rows) {
            json.BeginObject();
            json.FileNameMember("file", row.file);
            json.Member("status", row.status);
            json.Member("ok", row.ok);
            if (row.fileWavelength) {
                json.Member("wavelength", row.wavelength.value);
                json.Member("wavelength_source", std::string("file"));
            }
            if (row.n > 0 || row.ok) {
                json.Member("n", row.n);
                json.Key("orders");
                json.BeginArray(JsonWriter::Layout::kInline);
                for (int l : row.orders)
                    json.Int(l);
                json.EndArray();
                json.Member("d1", row.pair.D1);
                json.Member("d2", row.pair.D2);
                json.Member("slope", row.fit.slope);
                json.Member("intercept", row.fit.intercept);
                json.Member("R", row.fit.R);
                json.Member("mean_size", row.meanSize);
                json.Key("mean_size_ci");
                json.BeginArray(JsonWriter::Layout::kInline);
                json.OptionalDouble(row.statistics.meanSizeLow);
                json.OptionalDouble(row.statistics.meanSizeHigh);
                json.EndArray();
            }
            if (row.refined) {
                json.Key("best");
                json.BeginObject();
                json.Member("d1", row.best.D1);
                json.Member("d2", row.best.D2);
                json.Member("R", row.bestR);
                json.EndObject();
            }
            json.Key("warnings");
            json.BeginArray();
            for (const std::string& warning : row.warnings)
                json.String(warning);
            json.EndArray();
            json.EndObject();
        }
        json.EndArray();
        json.Member("failed",
                    static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                                   [](const BatchRow& r) { return !r.ok; })));
        json.EndObject();
        out << '\n';
    } else {
        TextTable table;
        for (std::size_t c = 0; c < columns; ++c) {
            table.AddColumn(kBatchColumns[c].name,
                            c < 2 ? TextTable::Align::kLeft : TextTable::Align::kRight);
        }
        for (const BatchRow& row : rows) {
            // Shown as the windows show them; the CSV and JSON keep every digit.
            const std::vector<std::string> fields = RowFields(row, columns, true);
            table.AddRow(fields);
        }
        table.Write(out);
        WriteWavelengthNote(out, options);
        for (const BatchRow& row : rows) {
            if (row.fileWavelength) {
                out << "Wavelength of " << ToDisplayText(row.file) << ": "
                    << DescribeWavelength(row.wavelength) << " (the file's)\n";
            }
        }
    }
    return anyFailed ? kExitFailure : kExitOk;
}

}  // namespace lemvo
