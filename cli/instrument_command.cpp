/*
 * Turns the peaks of a measured standard into a curve of FWHM against 2θ, with an η beside it.
 * ReadStandardPeaks detects what kind of file it was given and brings a pattern, a peak table or a
 * peak set file to one list of StandardPeak. RunInstrumentCommand fits that list, writes the
 * instrument file if -o names one, and then prints the same profile as JSON or as text. A failed
 * step reports to `err` and returns its exit code before any result reaches `out`.
 */
#include "cli/instrument_command.h"

#include <array>
#include <ostream>
#include <vector>

#include "analysis/file_kind.h"
#include "analysis/pattern_for_fit.h"
#include "cli/analysis_report.h"
#include "cli/common_options.h"
#include "cli/json_writer.h"
#include "cli/peak_table_input.h"
#include "cli/text_table.h"
#include "files/display_text.h"
#include "files/instrument_file.h"
#include "files/peak_file.h"
#include "files/peak_table.h"
#include "files/text_reader.h"
#include "profile/basal_peaks.h"
#include "statistics/instrument_profile.h"

namespace lemvo {

namespace {

constexpr std::array<OptionDefinition, 2> kInstrumentOptions{
    {{"-o", true, "OUT.instrument",
      "write the profile as the file --instrument reads (- standard output)"},
     kJsonOption}};

// kConstant leaves the switch and shares the return after it, so a value outside the enumeration
// also gets a text and the function has no path without a return.
const char* FormText(InstrumentProfile::Form form) {
    switch (form) {
        case InstrumentProfile::Form::kCaglioti:
            return "Caglioti: FWHM² = U tan²θ + V tan θ + W";
        case InstrumentProfile::Form::kPolynomial:
            return "line: FWHM = c0 + c1·2θ";
        case InstrumentProfile::Form::kConstant:
            break;
    }
    return "constant: FWHM = c0";
}

// The standard's peaks: every row of a table, or every order of a peak set
// file whose position and breadth are both above 0.
int ReadStandardPeaks(const std::string& path, std::vector<StandardPeak>& peaks,
                      std::ostream& err) {
    const FileKindResult kind = DetectFileKind(path);
    if (kind.kind == FileKind::kRefused) {
        return ReportError(err, "cannot read " + Quoted(path) + ": " + kind.reason, kExitFailure);
    }
    if (kind.kind == FileKind::kPattern) {
        // A measured standard: every peak above the noise, with its own η.
        PatternInput pattern;
        // An empty string means success here; otherwise it is the message to report, passed on
        // unchanged.
        const std::string unread = ReadPatternForFit(path, nullptr, pattern);
        if (!unread.empty()) {
            return ReportError(err, unread, kExitFailure);
        }
        const PeakFitResult fit = FitAllPeaks(pattern, PeakFitOptions{});
        if (!fit.error.empty()) {
            return ReportError(err, ToDisplayText(path) + ": " + fit.error, kExitFailure);
        }
        // A peak that was not fitted is left out without a message. The command fails only when no
        // fitted peak remains, so a few bad peaks in a pattern do not stop it.
        for (const FittedPeak& row : fit.peaks) {
            if (row.status == PeakStatus::kFitted) {
                peaks.push_back({row.position, row.fwhm, row.eta});
            }
        }
        if (peaks.empty()) {
            return ReportError(err, Quoted(path) + ": no peak found above the noise", kExitFailure);
        }
        return kExitOk;
    }
    TextReader reader = TextReader::OpenFile(path);
    if (!reader.opened())
        return ReportReadFailure(err, "standard's peaks", path, reader);
    if (kind.kind == FileKind::kPeakTable) {
        const PeakTableResult table = ReadPeakTable(reader);
        if (!table.ok) {
            return ReportError(err, "cannot read peak table " + Quoted(path) + ": " + table.error,
                               kExitFailure);
        }
        for (const PeakTableRow& row : table.table.rows) {
            // A table row carries no η, and NaN marks that. A 0 could not, because it is a mixing
            // value in its own right. The row's breadth is taken as the FWHM without conversion.
            peaks.push_back({row.position, row.breadth, std::nan("")});
        }
    } else {
        PeakSet set;
        DSpacingPair pair;
        const PeakFileLines lines = ReadPeakLines(reader);
        // Opening and reading fail separately, so the reader is asked again once the lines are in.
        // The check stands before ApplyPeakFileLines so that a file cut short by a read error
        // gives no profile from its first orders.
        if (reader.readFailed())
            return ReportReadFailure(err, "standard's peaks", path, reader);
        ApplyPeakFileLines(lines, set, pair);
        for (const Order i : kOrders) {
            // The selection flag stands for the test on position and breadth, which is not
            // repeated here.
            if (set.selected[i] == 1)
                peaks.push_back({set.position[i], set.breadth[i], std::nan("")});
        }
    }
    // Reached by tables and peak sets; the pattern branch has its own check and message. Together
    // they make sure that FitInstrumentProfile gets at least one peak.
    if (peaks.empty()) {
        return ReportError(err,
                           Quoted(path) + " holds no peak with a position and a breadth above 0",
                           kExitFailure);
    }
    return kExitOk;
}

}  // namespace

// The operand limits are both 1, which is why RunInstrumentCommand can take operand 0 without
// looking at the count.
const CommandDefinition kInstrumentCommand{"instrument",
                                           "instrument STANDARD [-o OUT.instrument] [--json]",
                                           1,
                                           1,
                                           kInstrumentOptions,
                                           RunInstrumentCommand};

int RunInstrumentCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    const std::string& path = args.operands.at(0);
    const std::optional<std::string> output = args.Value("-o");
    // An empty name is a wrong command line (exit 2), found before the standard is read. A failure
    // to read or write ends with another status.
    if (output && output->empty())
        return ReportError(err, "option '-o' needs a file name", kExitUsage);
    std::vector<StandardPeak> peaks;
    if (const int status = ReadStandardPeaks(path, peaks, err); status != kExitOk)
        return status;
    InstrumentProfile profile = FitInstrumentProfile(peaks);
    // The source is added to the note before the file text is composed, so the profile given to
    // the file and the one printed below carry the same note.
    profile.note += " of " + ToDisplayText(path);
    // Writing comes before printing: if the file cannot be written, the command returns with no
    // result shown that could be taken for success.
    if (output) {
        const WriteResult result = WriteOutputFile(*output, ComposeInstrumentFileText(profile));
        if (!result.ok)
            return ReportWriteFailure(err, *output, result.error);
    }

    if (args.Has("--json")) {
        JsonWriter json(out);
        json.BeginObject();
        json.FileNameMember("file", path);
        json.Member(
            "form",
            std::string(profile.form == InstrumentProfile::Form::kCaglioti     ? "caglioti"
                        : profile.form == InstrumentProfile::Form::kPolynomial ? "polynomial"
                                                                               : "constant"));
        json.Key("coefficients");
        json.BeginArray(JsonWriter::Layout::kInline);
        // JSON gets the whole coefficient array whatever the form is, so a script must use "form"
        // to know which entries count. The text output below cuts the list instead.
        for (double c : profile.coefficients)
            json.Double(c);
        json.EndArray();
        json.Member("eta", profile.eta);
        json.Member("eta_assumed", profile.etaAssumed);
        json.Key("range");
        json.BeginArray(JsonWriter::Layout::kInline);
        json.Double(profile.low);
        json.Double(profile.high);
        json.EndArray();
        json.Member("points", profile.points);
        json.Member("note", profile.note);
        json.Key("peaks");
        json.BeginArray();
        for (const StandardPeak& p : peaks) {
            json.BeginObject();
            json.Member("position", p.position);
            json.Member("fwhm", p.fwhm);
            // The fitted curve taken at the peak's own position, so that it can be compared with
            // the measured "fwhm" beside it.
            json.Member("fwhm_fit", InstrumentFwhm(profile, p.position));
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        out << '\n';
        return kExitOk;
    }
    out << "Instrument profile of " << ToDisplayText(path) << ": " << FormText(profile.form) << '\n'
        << "  " << profile.note << '\n'
        << "  coefficients";
    // The number of coefficients the form uses, matching the formulas in FormText: c0 alone, c0
    // and c1, or U, V and W. A new form needs a branch here, in FormText and in the JSON "form"
    // text.
    const int count = profile.form == InstrumentProfile::Form::kConstant     ? 1
                      : profile.form == InstrumentProfile::Form::kPolynomial ? 2
                                                                             : 3;
    for (int i = 0; i < count; ++i)
        out << ' ' << FormatCsvNumber(profile.coefficients[static_cast<std::size_t>(i)], 6);
    out << "\n  η " << FormatCsvNumber(profile.eta, 4)
        << (profile.etaAssumed ? " (assumed: the peaks carry no η)" : "") << ", range "
        << FormatCsvNumber(profile.low, 6) << " to " << FormatCsvNumber(profile.high, 6)
        << " °2θ\n\n";
    TextTable table;
    table.AddColumn("Position (°2θ)", TextTable::Align::kRight);
    table.AddColumn("FWHM (°2θ)", TextTable::Align::kRight);
    table.AddColumn("Profile (°2θ)", TextTable::Align::kRight);
    // One row for each peak that went into the fit, in the order read, with measured and fitted
    // FWHM side by side.
    for (const StandardPeak& p : peaks) {
        table.AddRow({FormatCsvNumber(p.position, 6), FormatCsvNumber(p.fwhm, 6),
                      FormatCsvNumber(InstrumentFwhm(profile, p.position), 4)});
    }
    table.Write(out);
    return kExitOk;
}

}  // namespace lemvo
