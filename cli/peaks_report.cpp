/*
 * Turns a PeaksReport into an aligned text table, into JSON members and into the text fields of a
 * peak set. CorrectReportBreadths has to run after the fit and before any of these: it fills
 * `corrections` with one entry per row of `fit.peaks`, and the outputs pair the two by index. They
 * use the corrections only if both lists have the same length, and otherwise give the measured
 * breadths alone. Rows without a fit stay in the table and the JSON but are left out of the peak
 * set and the composition.
 */
#include "cli/peaks_report.h"

#include <cmath>
#include <ostream>
#include <vector>

#include "cli/text_table.h"
#include "files/display_text.h"
#include "model/number_text.h"
#include "model/order_tables.h"

namespace lemvo {

namespace {

using Align = TextTable::Align;

// A JSON number as the other commands write them, "%.9g"; null where the
// value is undefined.
void Number(JsonWriter& json, double value) {
    // JSON has no way to write NaN or infinity, so both become null. Nine significant digits are
    // enough to read a float back exactly.
    if (std::isfinite(value)) {
        json.Double(value, 9);
    } else {
        json.Null();
    }
}

// PeakStatusLine builds its text from the row, so the word is put in front of the notes of a copy.
// The row itself stays unchanged, and the JSON gives the asymmetry as a member of its own and not
// as a note.
std::string StatusText(const FittedPeak& row) {
    if (row.status == PeakStatus::kFitted && row.asymmetric) {
        FittedPeak shown = row;
        shown.notes.insert(shown.notes.begin(), "asymmetric");
        return PeakStatusLine(shown);
    }
    return PeakStatusLine(row);
}

// Both ends are needed for a range; one missing end gives "-". Ends of 5.2 and 5.614 read
// "5.200-5.614".
std::string RangeText(const FittedPeak& row) {
    if (!std::isfinite(row.expectedLow) || !std::isfinite(row.expectedHigh)) {
        return "-";
    }
    return FormatFixedPoint(row.expectedLow, 3) + "-" + FormatFixedPoint(row.expectedHigh, 3);
}

// A fitted value, or "-" where the row has no fit.
std::string Cell(const FittedPeak& row, double value, int decimals) {
    // Decided by the status, not by the value: a fitted row with an undefined value, such as a
    // sigma, goes on to FormatFixedPoint and shows kNotAvailableText.
    if (row.status != PeakStatus::kFitted) {
        return "-";
    }
    return FormatFixedPoint(value, decimals);
}

}  // namespace

// Rounding can leave a bare minus sign: -0.00004 with 4 decimals would be "-0.0000", and
// WithoutNegativeZero drops the sign.
std::string FormatFixedPoint(double value, int decimals) {
    if (!std::isfinite(value)) {
        return kNotAvailableText;
    }
    return WithoutNegativeZero(FormatDecimal(value, 'f', decimals));
}

// Gives the same words that --breadth accepts; the JSON writes them as its "breadth" member.
std::string_view BreadthChoiceText(BreadthChoice choice) {
    return choice == BreadthChoice::kFwhm ? "fwhm" : "integral";
}

// Clears first, so a second call does not append to the old entries and no correction survives
// when there is no instrument. Rows without a fit get an entry as well; skipping them would shift
// the later ones against their peaks.
void CorrectReportBreadths(PeaksReport& report) {
    report.corrections.clear();
    if (!report.instrument)
        return;
    for (const FittedPeak& row : report.fit.peaks)
        report.corrections.push_back(CorrectFittedBreadth(*report.instrument, row, report.breadth));
}

void WritePeaksTable(std::ostream& out, const PeaksReport& report) {
    out << "File: " << report.file << '\n';
    out << "Wavelength (" << report.wavelengthSource << "): ";
    if (report.wavelength2 > 0.0) {
        out << "Kα1 " << FormatFixedPoint(report.wavelength, 6) << " Å, Kα2 "
            << FormatFixedPoint(report.wavelength2, 6) << " Å\n";
    } else {
        out << FormatFixedPoint(report.wavelength, 6) << " Å\n";
    }
    if (!report.allPeaks) {
        out << "D1: " << FormatFixedPoint(report.d1, 3)
            << " Å, D2: " << FormatFixedPoint(report.d2, 3) << " Å\n";
        out << "Breadth for the analysis: "
            << (report.breadth == BreadthChoice::kFwhm ? "FWHM" : "integral breadth")
            << (report.instrument ? ", corrected for the instrument" : "") << '\n';
    }
    // Follows the instrument alone, while the correction columns below also need matching
    // corrections.
    if (report.instrument) {
        out << "Instrument correction (" << ToDisplayText(report.instrumentSource) << ", "
            << ToDisplayText(report.instrument->note)
            << "): the FWHM with each peak's own η, Lorentzian parts subtract, Gaussian parts in "
               "quadrature";
        if (report.breadth == BreadthChoice::kIntegral)
            out << "; the integral breadths are those of the corrected profile";
        out << ".\n";
    }
    out << '\n';

    // Headings and cells are added under the same two conditions, allPeaks and corrected, and must
    // stay in step. Orders with a correction give 16 columns, orders without one 13, and --all
    // without one 12; a new column needs its cell at the same place in the loop.
    TextTable table;
    table.AddColumn(report.allPeaks ? "Peak" : "Order", Align::kLeft);
    if (!report.allPeaks) {
        table.AddColumn("Expected (°2θ)", Align::kLeft);
    }
    table.AddColumn("Position (°2θ)", Align::kRight);
    table.AddColumn("σ", Align::kRight);
    table.AddColumn("d (Å)", Align::kRight);
    table.AddColumn("Height", Align::kRight);
    table.AddColumn("Area", Align::kRight);
    table.AddColumn("FWHM (°2θ)", Align::kRight);
    table.AddColumn("σ", Align::kRight);
    table.AddColumn("Int. breadth (°2θ)", Align::kRight);
    table.AddColumn("σ", Align::kRight);
    table.AddColumn("η", Align::kRight);
    // The length test guards the indexing in the loop. Without rows both lengths are 0, so the
    // correction headings still appear when an instrument is given.
    const bool corrected =
        report.instrument && report.corrections.size() == report.fit.peaks.size();
    if (corrected) {
        table.AddColumn("Instrument (°2θ)", Align::kRight);
        table.AddColumn(report.breadth == BreadthChoice::kFwhm ? "Corrected FWHM (°2θ)"
                                                               : "Corrected int. breadth (°2θ)",
                        Align::kRight);
        table.AddColumn("Correction", Align::kLeft);
    }
    table.AddColumn("Status", Align::kLeft);
    int number = 0;
    for (const FittedPeak& row : report.fit.peaks) {
        // Raised at the top of the loop, so it is the peak's label counted from 1, and number - 1
        // is the index of its correction.
        ++number;
        std::vector<std::string> cells;
        if (report.allPeaks) {
            cells.push_back(std::to_string(number));
        } else {
            cells.push_back(FormatOrderLabel(row.order));
            cells.push_back(RangeText(row));
        }
        cells.push_back(Cell(row, row.position, 4));
        cells.push_back(Cell(row, row.sigma.position, 4));
        cells.push_back(Cell(row, row.d, 4));
        cells.push_back(Cell(row, row.height, 0));
        cells.push_back(Cell(row, row.area, 1));
        cells.push_back(Cell(row, row.fwhm, 4));
        cells.push_back(Cell(row, row.sigma.fwhm, 4));
        cells.push_back(Cell(row, row.integralBreadth, 4));
        cells.push_back(Cell(row, row.sigma.integralBreadth, 4));
        cells.push_back(Cell(row, row.eta, 3));
        if (corrected) {
            const CorrectedBreadth& c = report.corrections[static_cast<std::size_t>(number - 1)];
            // The instrument breadth and the status text depend on the fit alone. The corrected
            // breadth must also be finite, so a row can show "-" there while the status beside it
            // tells why.
            cells.push_back(Cell(row, c.instrument, 4));
            // A breadth the correction leaves without a remainder is a status.
            cells.push_back(row.status == PeakStatus::kFitted && std::isfinite(c.corrected)
                                ? FormatFixedPoint(c.corrected, 4)
                                : "-");
            std::string text = row.status == PeakStatus::kFitted
                                   ? std::string(CorrectionStatusText(c.status))
                                   : std::string("-");
            if (row.status == PeakStatus::kFitted && c.extrapolated)
                text += ", extrapolated";
            cells.push_back(text);
        }
        cells.push_back(StatusText(row));
        table.AddRow(std::move(cells));
    }
    table.Write(out);
    // The heading is printed with the first candidate found, so a run in which no order passed
    // over a peak has no empty section.
    bool heading = false;
    for (const FittedPeak& row : report.fit.peaks) {
        for (const PassedCandidate& candidate : row.passedOver) {
            if (!heading) {
                out << "\nPeaks the orders passed over:\n";
                heading = true;
            }
            out << "  " << FormatOrderLabel(row.order) << ": " << PassedCandidateText(candidate)
                << '\n';
        }
    }
    if (report.allPeaks && report.fit.peaks.empty()) {
        out << "No peak stands out of the noise.\n";
    }
}

// The caller must have opened the JSON object. Undefined values are written as null and their keys
// kept, so a reader finds the same members in each row; only the instrument objects are left out
// when there is no correction.
void WritePeaksMembers(JsonWriter& json, const PeaksReport& report) {
    // Takes the path as given, not report.file, which has been changed for display.
    json.FileNameMember("file", report.path);
    json.Key("d1");
    if (report.allPeaks) {
        json.Null();
    } else {
        json.Float(report.d1);
    }
    json.Key("d2");
    if (report.allPeaks) {
        json.Null();
    } else {
        json.Float(report.d2);
    }
    json.Key("wavelength");
    Number(json, report.wavelength);
    json.Key("wavelength2");
    if (report.wavelength2 > 0.0) {
        Number(json, report.wavelength2);
    } else {
        json.Null();
    }
    json.Member("wavelength_source", report.wavelengthSource);
    json.Member("breadth", BreadthChoiceText(report.breadth));
    const bool corrected =
        report.instrument && report.corrections.size() == report.fit.peaks.size();
    json.Key("peaks");
    json.BeginArray();
    std::size_t index = 0;
    for (const FittedPeak& row : report.fit.peaks) {
        // Taken before anything is written for the row, so it matches the row's place in
        // report.corrections.
        const std::size_t k = index++;
        json.BeginObject();
        json.Key("order");
        if (report.allPeaks) {
            json.Null();
        } else {
            json.Int(row.order);
        }
        json.Key("expected");
        if (report.allPeaks || !std::isfinite(row.expectedLow)) {
            json.Null();
        } else {
            json.BeginArray(JsonWriter::Layout::kInline);
            Number(json, row.expectedLow);
            Number(json, row.expectedHigh);
            json.EndArray();
        }
        json.Key("position");
        Number(json, row.position);
        json.Key("d");
        Number(json, row.d);
        json.Key("height");
        Number(json, row.height);
        json.Key("area");
        Number(json, row.area);
        json.Key("fwhm");
        Number(json, row.fwhm);
        json.Key("integral_breadth");
        Number(json, row.integralBreadth);
        json.Key("eta");
        Number(json, row.eta);
        json.Key("asymmetric");
        // false would say that a symmetric peak was fitted, so a row without a fit gets null.
        if (row.status == PeakStatus::kFitted) {
            json.Bool(row.asymmetric);
        } else {
            json.Null();
        }
        json.Key("sigma");
        json.BeginObject();
        json.Key("position");
        Number(json, row.sigma.position);
        json.Key("fwhm");
        Number(json, row.sigma.fwhm);
        json.Key("integral_breadth");
        Number(json, row.sigma.integralBreadth);
        json.EndObject();
        json.Member("status", PeakStatusText(row.status));
        json.Key("reason");
        // The reason is written for these two statuses only; any other status gives null, whatever
        // the field holds.
        if (row.status == PeakStatus::kNotConverged || row.status == PeakStatus::kRejected) {
            json.String(row.reason);
        } else {
            json.Null();
        }
        json.Key("notes");
        json.BeginArray();
        for (const std::string& note : row.notes) {
            json.String(note);
        }
        json.EndArray();
        // Lists the candidates this order passed over. It is independent of the row's own status,
        // which may be kFitted while the list is filled.
        json.Key("rejected");
        json.BeginArray();
        for (const PassedCandidate& candidate : row.passedOver) {
            json.BeginObject();
            json.Key("position");
            Number(json, candidate.position);
            json.Member("reason", candidate.reason);
            json.EndObject();
        }
        json.EndArray();
        if (corrected) {
            const CorrectedBreadth& c = report.corrections[k];
            // This object belongs to one peak, and its inner "instrument" is the breadth of the
            // instrument at that peak. The object of the same name after the array describes the
            // profile used for all of them.
            json.Key("instrument");
            json.BeginObject();
            json.Key("measured");
            Number(json, c.measured);
            json.Key("instrument");
            Number(json, c.instrument);
            json.Key("corrected");
            Number(json, c.corrected);
            json.Key("eta");
            Number(json, c.sampleEta);
            json.Member("status", std::string(CorrectionStatusText(c.status)));
            json.Key("extrapolated");
            if (row.status == PeakStatus::kFitted) {
                json.Bool(c.extrapolated);
            } else {
                json.Null();
            }
            json.EndObject();
        }
        json.EndObject();
    }
    json.EndArray();
    if (corrected) {
        const InstrumentProfile& p = *report.instrument;
        json.Key("instrument");
        json.BeginObject();
        json.FileNameMember("source", report.instrumentSource);
        json.Member("note", p.note);
        json.Key("eta");
        Number(json, p.eta);
        json.Member("eta_assumed", p.etaAssumed);
        json.Member("rule",
                    std::string("Voigt: Lorentzian parts subtract, Gaussian parts in quadrature"));
        json.Member("corrects", std::string("fwhm"));
        json.EndObject();
    }
    // Worked out here on each call and not kept in the report; the text table does not show it. It
    // needs D1 and D2, so --all gives null.
    json.Key("composition");
    if (report.allPeaks) {
        json.Null();
    } else {
        const Composition composition = FitComposition(report.fit.peaks, report.d1, report.d2);
        json.BeginObject();
        json.Key("fraction");
        Number(json, composition.fraction);
        json.Key("sigma");
        Number(json, composition.sigma);
        json.Key("spread");
        Number(json, composition.spread);
        json.Key("note");
        if (composition.disagree) {
            json.String(kOrdersDisagreeText);
        } else {
            json.Null();
        }
        json.Key("orders");
        json.BeginArray();
        for (const OrderComposition& order : composition.orders) {
            json.BeginObject();
            json.Member("order", order.order);
            json.Key("fraction");
            Number(json, order.fraction);
            json.Key("sigma");
            Number(json, order.sigma);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
}

// Only fitted rows with a real order count, since the order is passed on together with d and its
// sigma. If no row qualifies, ComputeComposition receives an empty list.
Composition FitComposition(const std::vector<FittedPeak>& rows, double d1, double d2) {
    std::vector<CompositionInput> reflections;
    for (const FittedPeak& row : rows) {
        if (row.status == PeakStatus::kFitted && row.order >= 1) {
            reflections.push_back({row.order, row.d, row.sigma.d});
        }
    }
    return ComputeComposition(reflections, d1, d2);
}

// The positions of all orders come first, then their breadths. With 8 orders, order 3 puts its
// position at index 2 and its breadth at index 10. An order that is skipped keeps its default,
// empty texts.
PeakFieldTexts PeakFieldsFromFit(const PeaksReport& report) {
    PeakFieldTexts texts;
    const bool corrected =
        report.instrument && report.corrections.size() == report.fit.peaks.size();
    std::size_t index = 0;
    for (const FittedPeak& row : report.fit.peaks) {
        const std::size_t k = index++;
        // The range test also protects the indexing below, which has room for orders 1 to
        // kOrderCount only.
        if (row.order < 1 || row.order > kOrderCount || row.status != PeakStatus::kFitted) {
            continue;
        }
        // With a correction the measured breadth is no fallback: if nothing finite remains, the
        // next test leaves the order out.
        const double breadth =
            corrected ? report.corrections[k].corrected : ChosenBreadth(row, report.breadth);
        // Position and breadth are written together or not at all, so the peak set never holds
        // half an order.
        if (!std::isfinite(row.position) || !std::isfinite(breadth)) {
            continue;
        }
        const auto i = static_cast<std::size_t>(row.order - 1);
        // Four decimals, as in the table, so the file holds the same rounded values that were
        // printed.
        texts[i] = FormatFixedPoint(row.position, 4);
        texts[i + kOrderCount] = FormatFixedPoint(breadth, 4);
    }
    return texts;
}

}  // namespace lemvo
