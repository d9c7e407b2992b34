#include "analysis/fit_report_document.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "files/display_text.h"
#include "model/number_text.h"

namespace lemvo {

namespace {

std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : ToDisplayText(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about five parts.
double NiceStep(double span) {
    const double raw = span / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (raw <= m * power)
            return m * power;
    }
    return 10.0 * power;
}

struct Axis {
    double low = 0.0;
    double high = 1.0;
    double step = 0.2;
};

Axis FitAxis(std::vector<double> values) {
    Axis axis;
    values.erase(
        std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
        values.end());
    if (values.empty())
        return axis;
    double low = *std::min_element(values.begin(), values.end());
    double high = *std::max_element(values.begin(), values.end());
    if (!(high > low)) {
        const double pad = low != 0.0 ? std::fabs(low) * 0.1 : 1.0;
        low -= pad;
        high += pad;
    }
    // A margin keeps the outermost points and their labels inside the frame.
    const double margin = 0.04 * (high - low);
    low -= margin;
    high += margin;
    axis.step = NiceStep(high - low);
    axis.low = std::floor(low / axis.step) * axis.step;
    axis.high = std::ceil(high / axis.step) * axis.step;
    return axis;
}

}  // namespace

std::string ReportTimestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M UTC", &utc);
    return buffer;
}

std::string ComposeFitSvg(const FitReportContent& content, int width, int height) {
    const LineStatistics& s = content.analysis.statistics;
    std::vector<double> xs, ys;
    for (const OrderRow& row : content.analysis.rows) {
        if (std::isfinite(row.x) && std::isfinite(row.q)) {
            xs.push_back(row.x);
            ys.push_back(row.q);
        }
    }
    const Axis xAxis = FitAxis(xs);
    std::vector<double> yValues = ys;
    yValues.push_back(s.slope * xAxis.low + s.intercept);
    yValues.push_back(s.slope * xAxis.high + s.intercept);
    const Axis yAxis = FitAxis(yValues);

    const double left = 70, right = width - 20.0, top = 20, bottom = height - 50.0;
    auto px = [&](double x) {
        return left + (x - xAxis.low) / (xAxis.high - xAxis.low) * (right - left);
    };
    auto py = [&](double y) {
        return bottom - (y - yAxis.low) / (yAxis.high - yAxis.low) * (bottom - top);
    };
    auto n = [](double v) { return FormatCsvNumber(v, 6); };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(width) + " " + std::to_string(height) +
                      "\" font-family=\"sans-serif\" font-size=\"11\" role=\"img\" "
                      "aria-label=\"Q against beta cos theta with the fitted line\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" fill=\"white\"/>\n";
    // Grid and tick labels.
    const int xTicks = static_cast<int>(std::lround((xAxis.high - xAxis.low) / xAxis.step));
    for (int i = 0; i <= xTicks && i <= 50; ++i) {
        const double x = xAxis.low + i * xAxis.step;
        svg += "<line x1=\"" + n(px(x)) + "\" y1=\"" + n(top) + "\" x2=\"" + n(px(x)) + "\" y2=\"" +
               n(bottom) + "\" stroke=\"#ddd\"/>\n";
        svg += "<text x=\"" + n(px(x)) + "\" y=\"" + n(bottom + 15) + "\" text-anchor=\"middle\">" +
               FormatCsvNumber(x, 4) + "</text>\n";
    }
    const int yTicks = static_cast<int>(std::lround((yAxis.high - yAxis.low) / yAxis.step));
    for (int i = 0; i <= yTicks && i <= 50; ++i) {
        const double y = yAxis.low + i * yAxis.step;
        svg += "<line x1=\"" + n(left) + "\" y1=\"" + n(py(y)) + "\" x2=\"" + n(right) +
               "\" y2=\"" + n(py(y)) + "\" stroke=\"#ddd\"/>\n";
        svg += "<text x=\"" + n(left - 6) + "\" y=\"" + n(py(y) + 4) + "\" text-anchor=\"end\">" +
               FormatCsvNumber(std::fabs(y) < 1e-12 ? 0.0 : y, 4) + "</text>\n";
    }
    svg += "<rect x=\"" + n(left) + "\" y=\"" + n(top) + "\" width=\"" + n(right - left) +
           "\" height=\"" + n(bottom - top) + "\" fill=\"none\" stroke=\"black\"/>\n";
    svg += "<text x=\"" + n((left + right) / 2) + "\" y=\"" + n(height - 12.0) +
           "\" text-anchor=\"middle\">β cos θ (rad)</text>\n";
    svg += "<text x=\"16\" y=\"" + n((top + bottom) / 2) +
           "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " + n((top + bottom) / 2) +
           ")\">Q</text>\n";
    if (std::isfinite(s.slope) && std::isfinite(s.intercept)) {
        svg += "<line x1=\"" + n(px(xAxis.low)) + "\" y1=\"" +
               n(py(s.slope * xAxis.low + s.intercept)) + "\" x2=\"" + n(px(xAxis.high)) +
               "\" y2=\"" + n(py(s.slope * xAxis.high + s.intercept)) +
               "\" stroke=\"#1f4e9c\" stroke-width=\"1.5\"/>\n";
    }
    for (const OrderRow& row : content.analysis.rows) {
        if (!std::isfinite(row.x) || !std::isfinite(row.q))
            continue;
        svg += "<circle cx=\"" + n(px(row.x)) + "\" cy=\"" + n(py(row.q)) + "\" r=\"4\" " +
               (row.used ? "fill=\"black\"" : "fill=\"white\" stroke=\"black\"") + "/>\n";
        svg += "<text x=\"" + n(px(row.x) + 6) + "\" y=\"" + n(py(row.q) - 6) + "\">" +
               FormatOrderLabel(row.order) + "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}

std::string ComposeFitReportHtml(const FitReportContent& c, const std::string& plotImage) {
    const LineStatistics& s = c.analysis.statistics;
    const AnalysisSettings& options = *c.options;
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Breadth–Q analysis of " +
        Escaped(c.file) +
        "</title>\n<style>\nbody { font-family: sans-serif; font-size: 10pt; margin: 1.5em; }\n"
        "table { border-collapse: collapse; margin: 0.5em 0; }\n"
        "th, td { border: 1px solid #999; padding: 2px 6px; text-align: right; }\n"
        "td.n { white-space: nowrap; }\n"
        "th { background: #eee; }\ncaption { text-align: left; font-weight: bold; }\n"
        "</style>\n</head>\n<body>\n";
    html += "<h1>Breadth–Q analysis</h1>\n<table>\n";
    auto row = [&](const std::string& name, const std::string& value) {
        html += "<tr><th scope=\"row\">" + name + "</th><td style=\"text-align:left\">" + value +
                "</td></tr>\n";
    };
    row("Peaks", Escaped(c.file));
    row("Date", Escaped(c.created));
    row("D1", WithoutNegativeZero(FormatFixed3(c.pair.D1)) + " Å");
    row("D2", WithoutNegativeZero(FormatFixed3(c.pair.D2)) + " Å");
    row("Wavelength", Escaped(DescribeWavelength(options.wavelength)));
    row("Instrument correction",
        c.correction.applied
            ? Escaped(options.instrumentSource) + " (" + Escaped(options.instrument->note) +
                  "); Lorentzian parts subtract, Gaussian parts in quadrature"
            : std::string("none"));
    html += "</table>\n";

    html += "<h2>Fit</h2>\n";
    html += plotImage.empty()
                ? ComposeFitSvg(c)
                : "<p><img src=\"" + Escaped(plotImage) +
                      "\" width=\"440\" height=\"240\" alt=\"Q against β cos θ\"></p>\n";
    html +=
        "<table>\n<caption>As the analysis window shows it</caption>\n"
        "<tr><th>n</th><th>Slope</th><th>Intercept</th><th>R</th><th>Mean size (Å)</th></tr>\n"
        "<tr><td>" +
        SignificantText(c.fit.n, 1) + "</td><td>" + SignificantText(c.fit.slope, 6) + "</td><td>" +
        SignificantText(c.fit.intercept, 6) + "</td><td>" +
        WithoutNegativeZero(FormatFixed3(c.fit.R)) + "</td><td>" +
        WithoutNegativeZero(
            FormatFixed0(MeanSizeWith(c.fit.slope, c.fit.intercept, options.wavelength.value))) +
        "</td></tr>\n</table>\n";
    std::string p = "no test possible";
    if (s.rPValue) {
        p = SignificantText(*s.rPValue, 3);
    } else if (s.n != 2) {
        p = kNotAvailableText;
    }
    const std::string ci =
        std::string("[") +
        (s.meanSizeLow ? WithoutNegativeZero(FormatFixed0(*s.meanSizeLow)) : "unbounded") + ", " +
        (s.meanSizeHigh ? WithoutNegativeZero(FormatFixed0(*s.meanSizeHigh)) : "unbounded") + "] Å";
    html +=
        "<table>\n<caption>Statistics (double precision" +
        std::string(s.weighted ? ", weighted by 1/σ²" : "") +
        ")</caption>\n<tr><th>Slope</th><td>" + SignificantText(s.slope, 6) + " ± " +
        SignificantText(s.slopeSE, 3) + "</td></tr>\n<tr><th>Intercept</th><td>" +
        SignificantText(s.intercept, 6) + " ± " + SignificantText(s.interceptSE, 3) +
        "</td></tr>\n<tr><th>R</th><td>" + SignificantText(s.R, 6) +
        "</td></tr>\n<tr><th>p of R (two-sided, Student's t, n − 2 degrees of freedom)</th><td>" +
        p + "</td></tr>\n<tr><th>Mean size</th><td>" +
        WithoutNegativeZero(FormatFixed0(s.meanSize)) +
        " Å</td></tr>\n<tr><th>95 % interval (Fieller)</th><td>" + ci + "</td></tr>\n</table>\n";

    html +=
        "<table>\n<caption>Per order</caption>\n<tr><th>Order</th><th>Used</th>"
        "<th>Position (°2θ)</th><th>d (Å)</th>";
    if (c.correction.applied) {
        html += "<th>Measured (°2θ)</th>";
    }
    html +=
        "<th>Breadth (°2θ)</th><th>β cos θ (rad)</th><th>Q</th><th>Fitted Q</th>"
        "<th>Residual</th></tr>\n";
    // The correction's status as a mark on the breadth, explained below the
    // table: a column of words would not leave the table room on one page.
    bool extrapolated = false, partUsed = false, notPositive = false;
    for (const OrderRow& r : c.analysis.rows) {
        html += "<tr><td class=\"n\">" + FormatOrderLabel(r.order) + "</td><td class=\"n\">" +
                (r.used ? "yes" : "no") + "</td><td class=\"n\">" + SignificantText(r.position, 6) +
                "</td><td class=\"n\">" + SignificantText(r.d, 5) + "</td>";
        std::string breadth = SignificantText(r.breadth, 4);
        if (c.correction.applied) {
            const CorrectedBreadth& b = c.correction.orders[Order(r.order)];
            html +=
                "<td class=\"n\">" + SignificantText(static_cast<float>(b.measured), 6) + "</td>";
            if (b.status == CorrectedBreadth::Status::kNotPositive) {
                breadth = "none ‡";
                notPositive = true;
            } else if (b.status == CorrectedBreadth::Status::kPartUsedUp) {
                breadth += " †";
                partUsed = true;
            }
            if (b.extrapolated) {
                breadth += " *";
                extrapolated = true;
            }
        }
        html += "<td class=\"n\">" + breadth + "</td><td class=\"n\">" + SignificantText(r.x, 4) +
                "</td><td class=\"n\">" + SignificantText(r.q, 4) + "</td><td class=\"n\">" +
                SignificantText(r.qFit, 4) + "</td><td class=\"n\">" +
                SignificantText(r.residual, 2) + "</td></tr>\n";
    }
    html += "</table>\n";
    if (c.correction.applied) {
        html += "<p>Breadths corrected for the instrument.";
        if (extrapolated)
            html += " * Outside the standard's range: the instrument's breadth is extrapolated.";
        if (partUsed)
            html += " † One part used up by the instrument's.";
        if (notPositive)
            html += " ‡ Not above the instrument's: no corrected breadth, left out of the fit.";
        html += "</p>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace lemvo
