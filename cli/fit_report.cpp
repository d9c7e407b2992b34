/*
 * Writes Q values, their ranking and the breadth-Q fit, either as text tables or as JSON members.
 * The text and JSON functions take the same computed values, so both forms describe one result;
 * nothing is fitted here, and only the ranking and the mean size are derived on the way.
 * WriteFitMembers builds on WriteQMembers, while the two table functions share the pair table and
 * the rank line. The JSON functions add members to an object that the caller opens and closes.
 */
#include "cli/fit_report.h"

#include <array>
#include <cmath>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "cli/text_table.h"
#include "files/display_text.h"
#include "files/peak_file.h"
#include "model/number_text.h"
#include "statistics/line_statistics.h"

namespace lemvo {

namespace {

using Align = TextTable::Align;

// The "%.<precision>f" or "%.<precision>g" text of a defined value, "n/a" otherwise.
std::string FormatOrNotAvailable(char form, int precision, double value) {
    // NaN and both infinities count as undefined. A small negative value can round to "-0.000000",
    // which is why the text passes through WithoutNegativeZero.
    return std::isfinite(value) ? WithoutNegativeZero(FormatDecimal(value, form, precision))
                                : kNotAvailableText;
}

void WritePairTable(std::ostream& out, const DSpacingPair& pair) {
    TextTable table;
    table.AddColumn("D1 (Å)", Align::kRight);
    table.AddColumn("D2 (Å)", Align::kRight);
    // Both spacings are shown with three decimals, whereas WriteQMembers hands the unrounded
    // numbers to the JSON writer.
    table.AddRow(
        {WithoutNegativeZero(FormatFixed3(pair.D1)), WithoutNegativeZero(FormatFixed3(pair.D2))});
    table.Write(out);
}

// "key": [values of orders 1 ... 8] on one line.
void WriteOrderFloats(JsonWriter& json, std::string_view key, const OrderFloats& values) {
    json.Key(key);
    json.BeginArray(JsonWriter::Layout::kInline);
    for (const float value : values) {
        json.Float(value);
    }
    json.EndArray();
}

// "key": [values[1], ..., values[count]] on one line.
void WriteFloatArray(JsonWriter& json, std::string_view key, const PointFloats& values, int count) {
    json.Key(key);
    json.BeginArray(JsonWriter::Layout::kInline);
    // Fit points are stored from index 1, so slot 0 is skipped and values must reach index count.
    // A count of 0 gives an empty array.
    for (int k = 1; k <= count; ++k) {
        json.Float(values[static_cast<std::size_t>(k)]);
    }
    json.EndArray();
}

// "key": [texts...] on one line.
void WriteTextArray(JsonWriter& json, std::string_view key, std::span<const std::string> texts) {
    json.Key(key);
    json.BeginArray(JsonWriter::Layout::kInline);
    for (const std::string& text : texts) {
        json.String(text);
    }
    json.EndArray();
}

void WriteRankLine(std::ostream& out, const OrderFloats& q) {
    // RankOrders sorts the orders and FormatRankTexts turns that sequence into texts; both results
    // are read from index 1, with slot 0 left out.
    const auto ranks = FormatRankTexts(q, RankOrders(q));
    out << "Rank, max. to min. broadening:";
    for (int k = 1; k <= kOrderCount; ++k) {
        out << ' ' << ranks[static_cast<std::size_t>(k)];
    }
    out << '\n';
}

}  // namespace

void WriteQTable(std::ostream& out, const DSpacingPair& pair, const OrderFloats& q) {
    WritePairTable(out, pair);
    out << '\n';
    const auto qTexts = FormatQTexts(q);
    TextTable table;
    table.AddColumn("Order", Align::kLeft);
    table.AddColumn("Q", Align::kRight);
    for (const Order l : kOrders) {
        // qTexts is indexed by the Order itself, unlike the rank texts, which are indexed by rank.
        table.AddRow({FormatOrderLabel(l.Number()), qTexts[l]});
    }
    table.Write(out);
    out << '\n';
    WriteRankLine(out, q);
}

// Must be called inside an open JSON object. Each quantity is given twice, as numbers for
// calculation and as the texts the tables show, so a reader can match the two forms.
void WriteQMembers(JsonWriter& json, const DSpacingPair& pair, const OrderFloats& q) {
    json.Member("d1", pair.D1);
    json.Member("d2", pair.D2);
    const auto qTexts = FormatQTexts(q);
    const OrderNumbers order = RankOrders(q);
    const auto rankTexts = FormatRankTexts(q, order);
    // With any Q undefined the ranking means nothing; its numbers are null then,
    // as its texts are "n/a".
    const bool ranked = AllOrdersHaveQ(q);

    WriteOrderFloats(json, "q", q);
    WriteTextArray(json, "q_text", qTexts);
    json.Key("rank");
    json.BeginArray(JsonWriter::Layout::kInline);
    for (int k = 1; k <= kOrderCount; ++k) {
        if (ranked) {
            // Position k holds the number of the order ranked k-th, not the rank of order k: a
            // first entry of 3 means that order 3 comes first.
            json.Int(order[static_cast<std::size_t>(k)]);
        } else {
            json.Null();
        }
    }
    json.EndArray();
    // Slot 0 of rankTexts is unused and must be cut off, or the array would be one entry longer
    // than "rank" and shifted against it. qTexts above is passed whole.
    WriteTextArray(json, "rank_text", std::span(rankTexts).subspan(1));  // ranks 1 ... 8
}

void WriteFitTable(std::ostream& out, const PeakInput& input, const DSpacingPair& pair,
                   const OrderQTable& table, const BreadthQFit& fit, double wavelength) {
    WritePairTable(out, pair);
    out << '\n';

    const auto qTexts = FormatQTexts(table.Q);
    TextTable peaks;
    peaks.AddColumn("Order", Align::kLeft);
    peaks.AddColumn("Position (°2θ)", Align::kRight);
    peaks.AddColumn("Breadth (°2θ)", Align::kRight);
    peaks.AddColumn("Used", Align::kLeft);
    peaks.AddColumn("β cos θ (rad)", Align::kRight);
    peaks.AddColumn("Q", Align::kRight);
    // Counts the selected orders met so far, because the fit packs its points without gaps. With
    // orders 1, 2 and 5 selected, order 5 is the third point and reads fit.x[3], not fit.x[5]. The
    // loop must therefore visit the orders in the sequence in which the fit took them.
    int k = 0;
    for (const Order i : kOrders) {
        const int l = i.Number();
        const bool used = input.peaks.selected[i] == 1;
        // An order left out of the fit has no point, so its cell shows a dash, while "n/a" marks a
        // used order whose value is undefined.
        std::string x = "-";
        if (used) {
            ++k;
            x = FormatOrNotAvailable('f', 6, fit.x[static_cast<std::size_t>(k)]);
        }
        // Position and breadth are shown as the text lines of the input, not as reformatted
        // numbers, and are escaped because they come from outside the program.
        peaks.AddRow({FormatOrderLabel(l), ToDisplayText(input.lines[PositionLine(l)]),
                      ToDisplayText(input.lines[BreadthLine(l)]), used ? "yes" : "no", x,
                      qTexts[i]});
    }
    peaks.Write(out);
    out << '\n';
    WriteRankLine(out, table.Q);
    out << '\n';

    TextTable line;
    line.AddColumn("n", Align::kRight);
    line.AddColumn("Slope", Align::kRight);
    line.AddColumn("Intercept", Align::kRight);
    line.AddColumn("R", Align::kRight);
    line.AddColumn("Mean size (Å)", Align::kRight);
    // Slope and intercept use six significant digits instead of fixed decimals, so small values
    // keep their precision: 0.00123456789 prints as 0.00123457. n is printed without decimals.
    line.AddRow(
        {FormatOrNotAvailable('f', 0, fit.n), FormatOrNotAvailable('g', 6, fit.slope),
         FormatOrNotAvailable('g', 6, fit.intercept), WithoutNegativeZero(FormatFixed3(fit.R)),
         WithoutNegativeZero(FormatFixed0(MeanSizeWith(fit.slope, fit.intercept, wavelength)))});
    line.Write(out);
}

// Continues the object with the Q members first, then the fit. The arrays "orders", "x" and "y"
// run in parallel: with orders 1, 2 and 5, the third x and y belong to order 5.
void WriteFitMembers(JsonWriter& json, const PeakInput& input, const DSpacingPair& pair,
                     const OrderQTable& table, const BreadthQFit& fit, double wavelength) {
    WriteQMembers(json, pair, table.Q);
    json.Key("orders");
    json.BeginArray(JsonWriter::Layout::kInline);
    for (const Order l : kOrders) {
        if (input.peaks.selected[l] == 1) {
            json.Int(l.Number());
        }
    }
    json.EndArray();

    // Points k = 1 ... n of the selected orders.
    const int n = FitPointCount(fit);
    json.Member("n", fit.n);
    WriteFloatArray(json, "x", fit.x, n);
    WriteFloatArray(json, "y", fit.y, n);
    json.Member("slope", fit.slope);
    json.Member("intercept", fit.intercept);
    json.Member("R", fit.R);
    json.Member("R_text", WithoutNegativeZero(FormatFixed3(fit.R)));
    // The mean size comes from the same call as in WriteFitTable, so "size_text" equals the
    // table's cell; "mean_size" keeps the unrounded number.
    const double size = MeanSizeWith(fit.slope, fit.intercept, wavelength);
    json.Member("mean_size", size);
    json.Member("size_text", WithoutNegativeZero(FormatFixed0(size)));
}

}  // namespace lemvo
