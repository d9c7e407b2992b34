/*
 * Turns the analysis options into settings, prepares the peak input with them and writes the
 * finished analysis as JSON, CSV or aligned text. PrepareAnalysis sets the order of the first
 * half: options, then peaks, then the instrument correction, which changes the peaks in place,
 * then the check of the weights. The writers change neither the analysis nor the correction, and
 * take the wavelength and the instrument source from the same AnalysisOptions the preparation
 * filled. A failure is written to the error stream and passed back as an exit status; kExitOk
 * means go on.
 */
#include "cli/analysis_report.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <vector>

#include "cli/command.h"
#include "cli/text_table.h"
#include "files/display_text.h"
#include "files/instrument_file.h"
#include "files/text_reader.h"
#include "model/number_text.h"

namespace lemvo {

namespace {}  // namespace

// Begins from the defaults, so nothing of an earlier call stays in `options`. The first wrong
// option ends the reading and leaves `options` partly filled, so it is usable only after kExitOk.
// The instrument file comes last: no file is opened while a usage error is still to be reported.
int ParseAnalysisOptions(const Arguments& args, AnalysisOptions& options, std::ostream& err) {
    options = AnalysisOptions{};
    if (const std::optional<std::string> text = args.Value("--wavelength")) {
        std::string error;
        const std::optional<Wavelength> w = ParseWavelength(*text, error);
        if (!w)
            return ReportError(err, "option '--wavelength': " + error, kExitUsage);
        options.wavelength = *w;
    }
    // Only noted here: whether the breadths have errors is known once the peaks are read, and
    // CheckWeightsAvailable asks then.
    options.weighted = args.Has("--weighted");
    if (const std::optional<std::string> text = args.Value("--table")) {
        if (*text == "csv") {
            options.table = AnalysisOptions::Table::kCsv;
        } else if (*text == "text") {
            options.table = AnalysisOptions::Table::kText;
        } else {
            return ReportError(err, "option '--table' needs csv or text, not " + Quoted(*text),
                               kExitUsage);
        }
        // Tested only when --table is given, after its word has been read: "--table xml --json" is
        // told about xml, not about the conflict.
        if (args.Has("--json")) {
            return ReportError(
                err, "options '--table' and '--json' exclude each other (the JSON has the table)",
                kExitUsage);
        }
    }
    // Both options fill `instrument` and `instrumentSource`. Without this test the file, read
    // later, would silently replace the constant breadth.
    if (args.Has("--instrument") && args.Has("--instrument-breadth")) {
        return ReportError(err,
                           "options '--instrument' and '--instrument-breadth' exclude each other",
                           kExitUsage);
    }
    if (const std::optional<std::string> text = args.Value("--instrument-breadth")) {
        const std::optional<double> value = ReadInstrumentFwhm(*text);
        if (!value) {
            return ReportError(err,
                               "option '--instrument-breadth' needs a breadth in °2θ above 0 "
                               "(decimal point '.'), not " +
                                   Quoted(*text),
                               kExitUsage);
        }
        // The profile is assigned before its note, since the assignment replaces the whole object,
        // note included. A breadth of 0.08 gets the note "0.08 °2θ at every angle".
        options.instrument = ConstantInstrumentProfile(*value);
        options.instrument->note = FormatCsvNumber(*value) + " °2θ at every angle";
        // Stands where a file's path would, as the source named in the JSON and in the text.
        options.instrumentSource = "constant";
    }
    if (const std::optional<std::string> path = args.Value("--instrument")) {
        // A file that does not open and one whose contents do not parse get separate messages; the
        // second one quotes the parser's reason.
        TextReader reader = TextReader::OpenFile(*path);
        if (!reader.opened())
            return ReportReadFailure(err, "instrument file", *path, reader);
        const InstrumentFileResult result = ParseInstrumentFile(reader);
        if (!result.ok) {
            return ReportError(err,
                               "cannot read instrument file " + Quoted(*path) + ": " + result.error,
                               kExitFailure);
        }
        // Reached only with a complete profile. The path is kept as it was typed, and the writers
        // make it fit for display when they print it.
        options.instrument = result.profile;
        options.instrumentSource = *path;
    }
    return kExitOk;
}

// The fit must see the corrected breadths, so they replace those in `input`; the measured ones
// remain in the returned correction for the writers. Notes are no failure: they go to `err`, apart
// from the results, and no status comes back.
InstrumentCorrection ApplyInstrumentCorrection(PeakInput& input, const AnalysisOptions& options,
                                               std::ostream& err) {
    InstrumentCorrection correction = CorrectForInstrument(input, options);
    for (const std::string& note : correction.notes) {
        err << kProgramName << ": " << note << '\n';
    }
    return correction;
}

// Writes a key, so an object must be open in `json`. The correction has to be the one made with
// these options: the profile is dereferenced on the strength of `applied` alone.
void WriteInstrumentMembers(JsonWriter& json, const InstrumentCorrection& correction,
                            const AnalysisOptions& options) {
    if (!correction.applied)
        return;
    const InstrumentProfile& p = *options.instrument;
    json.Key("instrument");
    json.BeginObject();
    json.FileNameMember("source", options.instrumentSource);
    json.Member("note", p.note);
    json.Member("eta", p.eta);
    json.Member("eta_assumed", p.etaAssumed);
    json.Member("rule",
                std::string("Voigt: Lorentzian parts subtract, Gaussian parts in quadrature"));
    json.Key("orders");
    json.BeginArray();
    // Orders count from 1, and Order(l) gives the place in the array. Orders without a measurement
    // are written too, with a status that says so, so the array has the same length for every
    // input.
    for (int l = 1; l <= kOrderCount; ++l) {
        const CorrectedBreadth& c = correction.orders[Order(l)];
        json.BeginObject();
        json.Member("order", l);
        // Narrowed so that the writer gets the 32-bit value and not its widening to double, in
        // which a breadth of 0.3 becomes 0.3000000119.
        json.Member("measured", static_cast<float>(c.measured));
        json.Member("instrument", c.instrument);
        json.Member("corrected", c.corrected);
        json.Member("status", std::string(CorrectionStatusText(c.status)));
        json.Member("extrapolated", c.extrapolated);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// To be written before WriteAnalysisText, since its heading speaks of "the fit below", whose table
// shows the corrected breadths and not the measured ones. The same tie between `applied` and the
// options holds as for the JSON.
void WriteInstrumentText(std::ostream& out, const InstrumentCorrection& correction,
                         const AnalysisOptions& options) {
    if (!correction.applied)
        return;
    using Align = TextTable::Align;
    out << "Instrument correction (" << ToDisplayText(options.instrumentSource) << ", "
        << options.instrument->note
        << "): Lorentzian parts subtract, Gaussian parts in quadrature; the fit below uses the "
           "corrected breadths.\n";
    TextTable table;
    table.AddColumn("Order", Align::kLeft);
    table.AddColumn("Measured (°2θ)", Align::kRight);
    table.AddColumn("Instrument (°2θ)", Align::kRight);
    table.AddColumn("Corrected (°2θ)", Align::kRight);
    table.AddColumn("Status", Align::kLeft);
    for (int l = 1; l <= kOrderCount; ++l) {
        const CorrectedBreadth& c = correction.orders[Order(l)];
        // Extrapolation is independent of the status, so one cell may have to show both; the JSON
        // keeps them as two members.
        std::string status = CorrectionStatusText(c.status);
        if (c.extrapolated)
            status += ", extrapolated";
        // An unmeasured order shows "-" instead of a number that would read as a breadth.
        table.AddRow({FormatOrderLabel(l),
                      c.status == CorrectedBreadth::Status::kNotMeasured
                          ? std::string("-")
                          : SignificantText(static_cast<float>(c.measured), 6),
                      SignificantText(c.instrument, 4), SignificantText(c.corrected, 4), status});
    }
    table.Write(out);
    out << '\n';
}

// When the options or the peaks fail, `correction` stays as the caller passed it; when the weights
// fail, it is already set and `input` already corrected.
int PrepareAnalysis(const Arguments& args, AnalysisOptions& options, PeakInput& input,
                    InstrumentCorrection& correction, std::ostream& err) {
    if (const int status = ParseAnalysisOptions(args, options, err); status != kExitOk) {
        return status;
    }
    if (const int status = LoadPeakInput(args, input, err); status != kExitOk) {
        return status;
    }
    // Comes before the weight check because the correction can take orders out of the fit, and
    // only used orders need an error: an order 3 without one does not stop a weighted fit if the
    // correction has dropped it.
    correction = ApplyInstrumentCorrection(input, options, err);
    if (options.weighted) {
        return CheckWeightsAvailable(input, err);
    }
    return kExitOk;
}

int CheckWeightsAvailable(const PeakInput& input, std::ostream& err) {
    // Orders start at 1, which leaves 0 free to mean that no order lacks an error. One order is
    // named per run, even if several lack one.
    if (const int l = OrderWithoutBreadthError(input); l != 0) {
        return ReportError(err,
                           "option '--weighted' needs a breadth standard error above 0 for "
                           "every used order (order " +
                               std::to_string(l) +
                               " has none); a peak table gives them in a column such as "
                               "'breadth_se'",
                           kExitUsage);
    }
    return kExitOk;
}

// Adds two members to the object open in `json`. Absent values are written as null rather than
// left out, so a reader can rely on the keys.
void WriteAnalysisMembers(JsonWriter& json, const FitAnalysis& analysis,
                          const AnalysisOptions& options) {
    const LineStatistics& s = analysis.statistics;
    json.Key("statistics");
    json.BeginObject();
    json.Member("n", s.n);
    json.Member("weighted", s.weighted);
    json.Member("wavelength", s.wavelength);
    json.Key("anode");
    // A wavelength that belongs to no named anode has a null pointer here.
    if (options.wavelength.anode != nullptr) {
        json.String(options.wavelength.anode->name);
    } else {
        json.Null();
    }
    json.Member("slope", s.slope);
    json.Member("intercept", s.intercept);
    json.Member("R", s.R);
    json.Member("slope_se", s.slopeSE);
    json.Member("intercept_se", s.interceptSE);
    json.Member("residual_sd", s.residualSD);
    json.Key("r_p_value");
    json.OptionalDouble(s.rPValue);
    // Every key stands for every n, null where it does not apply.
    json.Key("r_test");
    // A line through two points fits them exactly and leaves n − 2 = 0 degrees of freedom, so
    // there is no p value to give. For any other n a missing p value leaves both keys null.
    if (!s.rPValue && s.n == 2) {
        json.String("no test possible");
    } else {
        json.Null();
    }
    json.Member("x0", s.x0);
    json.Member("mean_size", s.meanSize);
    // Each bound can be missing by itself, as a Fieller interval may be open. Null keeps its
    // place, so the first entry is always the low bound and the second the high one.
    json.Key("mean_size_ci");
    json.BeginArray(JsonWriter::Layout::kInline);
    json.OptionalDouble(s.meanSizeLow);
    json.OptionalDouble(s.meanSizeHigh);
    json.EndArray();
    json.EndObject();

    json.Key("table");
    json.BeginArray();
    // Position, breadth, x and Q are the 32-bit values of the fit.
    for (const OrderRow& row : analysis.rows) {
        json.BeginObject();
        json.Member("order", row.order);
        json.Member("used", row.used);
        // The casts undo the widening in OrderRow; d, the fitted Q and the residual go out as they
        // are held.
        json.Member("position", static_cast<float>(row.position));
        json.Member("d", row.d);
        json.Member("breadth", static_cast<float>(row.breadth));
        json.Member("x", static_cast<float>(row.x));
        json.Member("q", static_cast<float>(row.q));
        json.Member("q_fit", row.qFit);
        json.Member("residual", row.residual);
        json.EndObject();
    }
    json.EndArray();
}

void WriteOrderTableCsv(std::ostream& out, const FitAnalysis& analysis,
                        const AnalysisOptions& options) {
    // A wavelength other than the default (which the d column depends on) is
    // named in every row, as batch names it; the default CSV is as ever.
    const bool named = !IsDefaultWavelength(options.wavelength);
    // Carries its own leading comma, so every row can simply end with it: at 1.79026 Å a row ends
    // ",1.79026,option", and at the default wavelength nothing is added.
    const std::string wavelength =
        named ? ',' + FormatCsvNumber(options.wavelength.value) + ",option" : std::string();
    // The names must keep the order of the fields in the loop below. Header and rows depend on the
    // same flag, so both have 9 columns or both 11.
    out << "order,used,position_deg,d_A,breadth_deg,beta_cos_theta_rad,Q,Q_fit,residual"
        << (named ? ",wavelength_A,wavelength_source" : "") << '\n';
    for (const OrderRow& row : analysis.rows) {
        // Shortest texts that read back exactly: the 32-bit values of the fit as
        // floats, the double-precision ones as doubles.
        out << row.order << ',' << (row.used ? "yes" : "no") << ',' << FormatCsvFloat(row.position)
            << ',' << FormatCsvNumber(row.d) << ',' << FormatCsvFloat(row.breadth) << ','
            << FormatCsvFloat(row.x) << ',' << FormatCsvFloat(row.q) << ','
            << FormatCsvNumber(row.qFit) << ',' << FormatCsvNumber(row.residual) << wavelength
            << '\n';
    }
}

// Rounded for reading; the CSV and the JSON are the outputs to calculate from.
void WriteAnalysisText(std::ostream& out, const FitAnalysis& analysis,
                       const AnalysisOptions& options) {
    using Align = TextTable::Align;
    TextTable table;
    table.AddColumn("Order", Align::kLeft);
    table.AddColumn("Used", Align::kLeft);
    table.AddColumn("Position (°2θ)", Align::kRight);
    table.AddColumn("d (Å)", Align::kRight);
    table.AddColumn("Breadth (°2θ)", Align::kRight);
    table.AddColumn("β cos θ (rad)", Align::kRight);
    table.AddColumn("Q", Align::kRight);
    table.AddColumn("Fitted Q", Align::kRight);
    table.AddColumn("Residual", Align::kRight);
    for (const OrderRow& row : analysis.rows) {
        // One cell for each AddColumn call above, in the same order.
        table.AddRow({FormatOrderLabel(row.order), row.used ? "yes" : "no",
                      SignificantText(row.position, 7), SignificantText(row.d, 6),
                      SignificantText(row.breadth, 6), SignificantText(row.x, 6),
                      SignificantText(row.q, 6), SignificantText(row.qFit, 6),
                      SignificantText(row.residual, 3)});
    }
    table.Write(out);
    out << '\n';

    const LineStatistics& s = analysis.statistics;
    // Each bound is tested by itself, as either may be open. A bound of -0.3 rounds to "-0", which
    // is shown as "0".
    const std::string ci = "[" +
                           (s.meanSizeLow ? WithoutNegativeZero(FormatFixed0(*s.meanSizeLow))
                                          : std::string("unbounded")) +
                           ", " +
                           (s.meanSizeHigh ? WithoutNegativeZero(FormatFixed0(*s.meanSizeHigh))
                                           : std::string("unbounded")) +
                           "]";
    // The starting text is the case n = 2, the same split as "r_test" in the JSON; a p value
    // missing for another n reads as not available.
    std::string p = "no test possible";
    if (s.rPValue) {
        p = SignificantText(*s.rPValue, 3);
    } else if (s.n != 2) {
        p = kNotAvailableText;
    }
    // The heading names the weighting because it changes every figure below: with 1/σ², an order
    // with twice the σ counts a quarter as much.
    out << "Fit in double precision" << (s.weighted ? ", weighted by 1/σ²" : "") << ":\n"
        << "  slope " << SignificantText(s.slope, 6) << " ± " << SignificantText(s.slopeSE, 3)
        << ", intercept " << SignificantText(s.intercept, 6) << " ± "
        << SignificantText(s.interceptSE, 3) << "\n"
        << "  R " << SignificantText(s.R, 6)
        << ", p (two-sided, Student's t, n − 2 degrees of freedom) " << p << "\n"
        << "  mean size " << WithoutNegativeZero(FormatFixed0(s.meanSize))
        << " Å, 95 % interval (Fieller) " << ci << " Å\n";
    WriteWavelengthNote(out, options);
}

// Silent for the default, so a text without this line was made with the default wavelength.
void WriteWavelengthNote(std::ostream& out, const AnalysisOptions& options) {
    if (!IsDefaultWavelength(options.wavelength)) {
        out << "Wavelength: " << DescribeWavelength(options.wavelength) << '\n';
    }
}

}  // namespace lemvo
