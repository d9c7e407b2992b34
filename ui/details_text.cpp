/*
 * Turns a computed fit and a composition into the strings that the details view and the clipboard
 * use. ComputeFitDetails gathers the numbers, and the row and line functions round them for
 * reading and put words where a value is not defined. DetailsAsText reuses those rounded texts,
 * while DetailsAsCsv goes back to the numbers and writes them through ShortestNumberText. The
 * heads and the row texts are matched by position alone, so a column changed in one has to change
 * in the other.
 */
#include "ui/details_text.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "model/number_text.h"

namespace lemvo {

namespace {

// The sign is dealt with after rounding: −0.00004 at four decimals is a zero only once it has
// become text.
std::string Fixed(double value, int decimals) {
    return std::isfinite(value) ? WithoutNegativeZero(FormatDecimal(value, 'f', decimals))
                                : kNotAvailableText;
}

std::string Significant(double value, int digits) {
    return std::isfinite(value) ? WithoutNegativeZero(FormatDecimal(value, 'g', digits))
                                : kNotAvailableText;
}

// An undefined value ends the text at "n/a" with no ± part; a defined value with an undefined
// error keeps the sign, as in "20.13 ± n/a".
std::string WithError(double value, double error) {
    std::string text = Significant(value, 6);
    if (std::isfinite(value)) {
        text += " ± " + (std::isfinite(error) ? Significant(error, 3) : std::string("n/a"));
    }
    return text;
}

}  // namespace

// The statistics come first because the order table is built from them. They take only the
// wavelength's number; the whole Wavelength is kept so that its description can be shown later.
FitDetails ComputeFitDetails(const PeakSet& peaks, const OrderQTable& table, const BreadthQFit& fit,
                             const Wavelength& wavelength,
                             std::span<const double> xStandardErrors) {
    FitDetails details;
    details.wavelength = wavelength;
    details.statistics = ComputeFitStatistics(fit, wavelength.value, xStandardErrors);
    details.rows = BuildOrderTable(peaks, table, details.statistics);
    return details;
}

const std::vector<std::string>& OrderTableHeads() {
    static const std::vector<std::string> heads{"Order", "Used",          "Position (°2θ)",
                                                "d (Å)", "Breadth (°2θ)", "β cos θ (rad)",
                                                "Q (–)", "Fitted Q (–)",  "Residual (–)"};
    return heads;
}

// The cells follow OrderTableHeads column by column, and the window places them by index.
std::vector<std::string> OrderRowTexts(const OrderRow& row) {
    return {FormatOrderLabel(row.order),
            row.used ? "yes" : "no",
            Fixed(row.position, 3),
            Fixed(row.d, 4),
            Fixed(row.breadth, 3),
            Fixed(row.x, 6),
            Fixed(row.q, 4),
            Fixed(row.qFit, 4),
            Fixed(row.residual, 4)};
}

// Gives the same eight lines in the same order for every fit; a missing value becomes a text, not
// a missing line. The window finds its value labels by position, so a line left out would put the
// later values under the wrong labels.
std::vector<StatisticLine> StatisticLines(const FitDetails& details) {
    const LineStatistics& s = details.statistics;
    std::vector<StatisticLine> lines;
    lines.push_back({"Points", std::to_string(s.n) + (s.weighted ? " (weighted fit)" : "")});
    lines.push_back({"Slope", WithError(s.slope, s.slopeSE)});
    lines.push_back({"Intercept", WithError(s.intercept, s.interceptSE)});
    lines.push_back({"R", Fixed(s.R, 5)});
    std::string p = "n/a";
    if (s.rPValue) {
        p = Significant(*s.rPValue, 3);
    } else if (s.n == 2) {
        p = "no test possible (two points always give R = ±1)";
    }
    lines.push_back({"p-value of R", p});
    std::string size = std::isfinite(s.meanSize) ? Fixed(s.meanSize, 0) + " Å" : "n/a";
    lines.push_back({"Mean size", size});
    // Two points lie on their line: there is no scatter to bound the size by.
    std::string interval = "n/a (needs three points)";
    // Each bound can be missing by itself, which reads for example "120 Å … unbounded".
    if (s.n >= 3) {
        interval = (s.meanSizeLow ? Fixed(*s.meanSizeLow, 0) + " Å" : std::string("unbounded")) +
                   " … " +
                   (s.meanSizeHigh ? Fixed(*s.meanSizeHigh, 0) + " Å" : std::string("unbounded"));
    }
    // The confidence is a fraction: 0.95 gives "95 % interval" and 0.999 gives "99.9 % interval".
    lines.push_back({FormatDecimal(s.confidence * 100.0, 'g', 3) + " % interval", interval});
    lines.push_back({"Wavelength", DescribeWavelength(details.wavelength) +
                                       (IsDefaultWavelength(details.wavelength)
                                            ? std::string(" (default)")
                                            : std::string(" (not the default Cu Kα)"))});
    return lines;
}

// Gives either no lines or five in a fixed order, which ShowComposition relies on when it reuses
// its labels by position. No lines come back without orders or when the fraction is not finite.
std::vector<StatisticLine> CompositionLines(const Composition& c) {
    if (c.orders.empty() || !std::isfinite(c.fraction)) {
        return {};
    }
    std::string fraction = Fixed(c.fraction, 4);
    fraction += std::isfinite(c.sigma) ? " ± " + Significant(c.sigma, 2)
                                       : std::string(" (no σ: an order has no σ of its d)");
    std::string orders;
    for (const OrderComposition& row : c.orders) {
        orders += (orders.empty() ? "" : ", ") + FormatOrderLabel(row.order);
    }
    return {
        {"Fraction of D2's layers", fraction},
        {"Spread across orders",
         std::isfinite(c.spread) ? Fixed(c.spread, 4) : std::string("n/a (one order)")},
        {"From orders", orders},
        {"Check", c.disagree ? std::string(kOrdersDisagreeText)
                             : std::string(c.orders.size() > 1 ? "the orders agree"
                                                               : "one order: nothing to check")}};
}

const std::vector<std::string>& CompositionTableHeads() {
    static const std::vector<std::string> heads{"Order", "D2 order", "Fraction (–)", "σ (–)"};
    return heads;
}

std::vector<std::string> CompositionRowTexts(const OrderComposition& row) {
    return {FormatOrderLabel(row.order), std::to_string(row.partner), Fixed(row.fraction, 4),
            Significant(row.sigma, 2)};
}

// Built from the view's own texts, so the numbers are rounded as on screen. An empty line parts
// the table from the statistics.
std::string DetailsAsText(const FitDetails& details) {
    std::string text;
    const auto addRow = [&text](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            text += (i == 0 ? "" : "\t") + cells[i];
        }
        text += '\n';
    };
    addRow(OrderTableHeads());
    for (const OrderRow& row : details.rows) {
        addRow(OrderRowTexts(row));
    }
    text += '\n';
    for (const StatisticLine& line : StatisticLines(details)) {
        text += line.label + '\t' + line.value + '\n';
    }
    return text;
}

// An undefined number leaves its field empty between the commas, so each row keeps its nine
// fields. The order is written as a plain number, not as the label of the view.
std::string DetailsAsCsv(const FitDetails& details) {
    std::string csv =
        "order,used,position_deg,d_A,breadth_deg,beta_cos_theta_rad,Q,Q_fit,residual\n";
    for (const OrderRow& row : details.rows) {
        // The fit's 32-bit values as floats, the double-precision ones as doubles.
        csv += std::to_string(row.order) + ',' + (row.used ? "yes" : "no") + ',' +
               ShortestNumberText(row.position, true) + ',' + ShortestNumberText(row.d, false) +
               ',' + ShortestNumberText(row.breadth, true) + ',' + ShortestNumberText(row.x, true) +
               ',' + ShortestNumberText(row.q, true) + ',' + ShortestNumberText(row.qFit, false) +
               ',' + ShortestNumberText(row.residual, false) + '\n';
    }
    return csv;
}

std::string ShortestNumberText(double value, bool asFloat) {
    if (!std::isfinite(value)) {
        return "";
    }
    for (int digits = 1; digits <= 17; ++digits) {
        const std::string text = FormatDecimal(value, 'g', digits);
        const char* end = text.data() + text.size();
        if (asFloat) {
            float back = 0.0f;
            // The whole text must have been read. A short rounding can also overflow the type, as
            // 1.797e308 does at one digit ("2e+308"); `back` then stays zero, the comparison fails
            // and the next precision is tried.
            if (std::from_chars(text.data(), end, back).ptr == end &&
                back == static_cast<float>(value)) {
                return text;
            }
        } else {
            double back = 0.0;
            if (std::from_chars(text.data(), end, back).ptr == end && back == value) {
                return text;
            }
        }
    }
    // Seventeen significant digits tell any two doubles apart, so this is only the fallback after
    // the loop.
    return FormatDecimal(value, 'g', 17);
}

}  // namespace lemvo
