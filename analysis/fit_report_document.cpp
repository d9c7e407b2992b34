/*
 * Builds the HTML page of a fit report as one string, from a content record and optional pictures.
 * The last ComposeFitReportHtml lays out the page and calls the Add helpers in page order; each
 * appends its part to the same string. Text from outside passes through Escaped once, either in
 * the helper that makes a cell's text or where the cell is written, so a change must keep track of
 * which strings are already markup. The content's `options` pointer is read without a check and
 * must be set. Warnings and composition are derived from the content when they are asked for, not
 * stored in it.
 */
#include "analysis/fit_report_document.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "analysis/report_columns.h"
#include "files/display_text.h"
#include "model/anode.h"
#include "model/number_text.h"
#include "model/refinement.h"
#include "statistics/result_warnings.h"

namespace lemvo {

namespace {

// Replaces one character at a time, so the ampersands it writes are not escaped again: "a<b"
// becomes "a&lt;b". Calling it on text that is already escaped would show the entities on the
// page. The double quote is replaced as well because Image puts the result inside a quoted
// attribute.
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

// A number with at most six decimals, trailing zeros dropped: a wavelength
// of the file (or a mean of its lines) without the noise of its last digits.
std::string Decimals6(double value) {
    std::string text = FormatDecimal(value, 'f', 6);
    // Zeros are dropped only behind a decimal point, since a text without one would lose digits
    // that count. 1.540600 becomes "1.5406".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        // A whole number has lost all its decimals by now, so the point goes too: "2.000000" is
        // "2." here and ends as "2".
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

}  // namespace

std::string ReportTimestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    // Breaks the time down in UTC, which the fixed "UTC" in the format relies on, and writes into
    // the caller's own struct rather than a shared static one. The text takes 20 characters and
    // its terminator, well inside the buffer.
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M UTC", &utc);
    return buffer;
}

std::string ComposeFitSvg(const FitReportContent& content, int width, int height) {
    return ComposeFitSvg(content.analysis.rows, content.analysis.statistics, width, height);
}

std::string DescribeReportWavelength(const FitReportContent& c) {
    const Wavelength& used = c.options->wavelength;
    std::string text;
    // A radiation without a positive first line is treated like none, and the text then begins
    // with the wavelength used.
    if (c.radiation && c.radiation->alpha1 > 0.0) {
        const ReportRadiation& r = *c.radiation;
        if (r.alpha2 > 0.0 && r.ratio > 0.0) {
            text = "Kα1 " + Decimals6(r.alpha1) + " Å, Kα2 " + Decimals6(r.alpha2) + " Å (ratio " +
                   Decimals6(r.ratio) + "); ";
        } else {
            text = "one line " + Decimals6(r.alpha1) + " Å; ";
        }
        text += "d and the mean size with ";
    }
    text += used.anode != nullptr
                ? std::string(used.anode->name) + " Kα " + Decimals6(used.value) + " Å"
                : Decimals6(used.value) + " Å";
    if (c.wavelengthSource == "file") {
        text += " (the pattern file's)";
    } else if (c.wavelengthSource == "option") {
        text += " (chosen in place of the file's)";
    } else if (c.wavelengthSource == "default") {
        // Only an empty or unknown source gets past this case. The wavelength itself then decides
        // between the default and a chosen one.
        text += " (the default: the file names none)";
    } else if (IsDefaultWavelength(used)) {
        text += " (the default)";
    } else {
        text += " (chosen for the analysis)";
    }
    return text;
}

Composition ReportComposition(const FitReportContent& c) {
    // The optional origin is handed on as a pointer, null for peaks that were typed or read from a
    // file.
    return AnalysisComposition(c.analysis.rows, c.peaks, c.origin ? &*c.origin : nullptr, c.pair.D1,
                               c.pair.D2);
}

std::vector<std::string> ReportWarnings(const FitReportContent& c) {
    // A refinement that was refused counts as none here, because the fit does not rest on a
    // refined pair then.
    return AnalysisWarnings(c.analysis.statistics, c.refinement && !c.refinement->refused,
                            c.origin ? &*c.origin : nullptr, c.peaks, ReportComposition(c));
}

std::string ComposeFitReportHtml(const FitReportContent& c, const std::string& plotImage) {
    // Only the plot is filled in, so a page made through this overload has no diffractogram.
    ReportPictures pictures;
    pictures.plot = plotImage;
    return ComposeFitReportHtml(c, pictures);
}

namespace {

std::string PairText(const DSpacingPair& pair) {
    return WithoutNegativeZero(FormatFixed3(pair.D1)) + " Å / " +
           WithoutNegativeZero(FormatFixed3(pair.D2)) + " Å";
}

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // Only '/' separates folders. A path without one is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The sample's name as given, else the analysed pattern's (or the peak set
// file's) name without its folders and extension.
std::string SampleName(const FitReportContent& c) {
    if (!c.sample.empty()) {
        return c.sample;
    }
    std::string name = FileName(c.file);
    // With several analysed patterns the last one names the sample; AddSources picks its pattern
    // by the same rule, so the two rows agree.
    for (const ReportPattern& p : c.patterns) {
        if (p.analysed) {
            name = FileName(p.path);
        }
    }
    // Cuts at the first dot so that double extensions go as a whole: "scan.xy.gz" gives "scan". A
    // name that starts with a dot is kept, as cutting there would leave nothing.
    const std::size_t dot = name.find('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Returns finished markup with the path, treatment and checksum already escaped, so the caller
// writes it into the cell as it is.
std::string PatternText(const ReportPattern& p) {
    std::string text = Escaped(p.path);
    if (!p.treatment.empty()) {
        text += " — " + Escaped(p.treatment);
    }
    if (p.analysed) {
        text += " — analysed";
    }
    text += "<br><span class=\"sum\">SHA-256 " +
            (p.sha256.empty() ? std::string("not known") : Escaped(p.sha256)) + "</span>";
    return text;
}

std::string InstrumentText(const FitReportContent& c) {
    const AnalysisSettings& options = *c.options;
    // `applied` is set by CorrectForInstrument only when the settings hold an instrument, so the
    // instrument can be read here without a test. The next case rests on a flag of the content
    // instead and therefore tests for the instrument itself.
    if (c.correction.applied) {
        return Escaped(options.instrumentSource) + " (" + Escaped(options.instrument->note) + ")";
    }
    if (c.breadthsCorrected && options.instrument) {
        return Escaped(options.instrumentSource) + " (" + Escaped(options.instrument->note) +
               "), applied to the breadths in the pattern window";
    }
    // Reached when neither the fit nor the pattern window corrected the breadths. An instrument
    // file that was known but left unused is mentioned, so that the reader does not take it for
    // missing.
    const bool known = c.origin && c.origin->instrumentFileKnown && c.origin->instrument == "none";
    return known ? "none (an instrument file is known, but not applied)" : "none";
}

std::string RefinementText(const FitReportContent& c) {
    if (!c.refinement) {
        return "not refined";
    }
    const ReportRefinement& r = *c.refinement;
    // A refused refinement shows only its starting pair; `best` and `bestR` are not read.
    if (r.refused) {
        return "refused from " + PairText(r.start) + ": " + std::string(kRefusedText);
    }
    return PairText(r.best) + " (Fine-tune from " + PairText(r.start) +
           ", R = " + WithoutNegativeZero(FormatFixed3(r.bestR)) + ")";
}

}  // namespace

std::string DescribeReportReferenceLines(const std::vector<ReportReferenceLine>& lines) {
    if (lines.empty()) {
        return "none falls inside the pattern's 2θ range";
    }
    // "kaolinite 7.16 Å" and "kaolinite 3.58 Å" go together as "kaolinite
    // 7.16, 3.58 Å", in the order of the picture, so the row stays short.
    constexpr std::string_view kUnit = " Å";
    std::vector<std::pair<std::string, std::string>> phases;  // name, spacings
    bool unlabelled = false;
    for (const ReportReferenceLine& line : lines) {
        std::string name = line.label;
        std::string spacing;
        // Only labels that end in the unit can be split into a name and a spacing. "D1 003" has no
        // unit, keeps its whole text as the name and forms an entry of its own.
        if (name.ends_with(kUnit)) {
            const std::string bare = name.substr(0, name.size() - kUnit.size());
            // Splits at the last space, so a phase name may itself contain spaces. A label such as
            // "7.16 Å" has no space left once the unit is off and stays whole.
            if (const std::size_t space = bare.rfind(' '); space != std::string::npos) {
                name = bare.substr(0, space);
                spacing = bare.substr(space + 1);
            }
        }
        // The star goes on the spacing where there is one, which leaves the name unchanged for the
        // grouping below. If "kaolinite 3.58 Å" lacks its label, the group reads "kaolinite 7.16,
        // 3.58* Å".
        if (!line.labelled) {
            (spacing.empty() ? name : spacing) += "*";
            unlabelled = true;
        }
        // A linear search through a vector keeps the phases in the order of their first line; a
        // sorted map would lose it.
        auto group = std::find_if(phases.begin(), phases.end(),
                                  [&](const auto& phase) { return phase.first == name; });
        if (spacing.empty() || group == phases.end()) {
            phases.emplace_back(name, spacing);
        } else {
            group->second += ", " + spacing;
        }
    }
    std::string text;
    for (const auto& [name, spacings] : phases) {
        // The unit was cut off each spacing above and is put back once, behind the last spacing of
        // the phase.
        text += (text.empty() ? "" : "; ") + name +
                (spacings.empty() ? std::string() : " " + spacings + std::string(kUnit));
    }
    if (unlabelled) {
        text += " (* no room for its label in the picture)";
    }
    return text;
}

namespace {

void AddSources(std::string& html, const FitReportContent& c) {
    // Writes the value as markup without escaping it. Each call below therefore passes text that
    // is escaped already, or text made only of numbers and fixed words.
    auto row = [&](const std::string& name, const std::string& value) {
        html += "<tr><th scope=\"row\">" + name + "</th><td style=\"text-align:left\">" + value +
                "</td></tr>\n";
    };
    row("Sample", Escaped(SampleName(c)));
    const ReportPattern* analysed = nullptr;
    for (const ReportPattern& p : c.patterns) {
        if (p.analysed) {
            analysed = &p;
        }
    }
    if (analysed != nullptr) {
        row("Peaks", "fitted in the pattern " + Escaped(FileName(analysed->path)));
    } else {
        // Without an analysed pattern the peaks are the file's own, so its checksum stands here.
        // For a fitted pattern the checksum is in that pattern's own row below.
        row("Peaks",
            Escaped(c.file) + (c.fileSha256.empty() ? std::string()
                                                    : "<br><span class=\"sum\">SHA-256 " +
                                                          Escaped(c.fileSha256) + "</span>"));
    }
    for (const ReportPattern& p : c.patterns) {
        row("Pattern", PatternText(p));
    }
    row("Breadth",
        c.breadth.empty() ? std::string("as the peak set file gives them") : Escaped(c.breadth));
    row("Instrument correction", InstrumentText(c));
    row("Wavelength", Escaped(DescribeReportWavelength(c)));
    // The earliest known pair wins: the one the orders were searched with, then the start of the
    // refinement, and only without either the pair of the fit itself.
    row("Starting D1 / D2", c.searchPair
                                ? PairText(*c.searchPair) + " (the orders looked for with it)"
                                : PairText(c.refinement ? c.refinement->start : c.pair));
    row("D1", WithoutNegativeZero(FormatFixed3(c.pair.D1)) + " Å");
    row("D2", WithoutNegativeZero(FormatFixed3(c.pair.D2)) + " Å");
    row("Refined D1 / D2", RefinementText(c));
    row("Program", "Lemvo" + (c.version.empty() ? std::string() : " " + Escaped(c.version)));
    row("Date", Escaped(c.created));
}

// The fraction of the second component's layers by the interpolation between
// the two components' orders, with its σ and the orders' check.
std::string CompositionRow(const FitReportContent& c) {
    const Composition composition = ReportComposition(c);
    // AddStatistics appends the result without a test, so a composition that cannot be given
    // yields an empty string rather than a row without a number.
    if (composition.orders.empty() || !std::isfinite(composition.fraction)) {
        return std::string();
    }
    std::string text = ColumnNumber(composition.fraction, 4);
    // The σ and the spread are left out separately where they are not finite, so the fraction can
    // stand alone.
    if (std::isfinite(composition.sigma)) {
        text += " ± " + SignificantText(composition.sigma, 2);
    }
    if (std::isfinite(composition.spread)) {
        text += ", spread " + ColumnNumber(composition.spread, 4);
    }
    std::string row =
        "<tr><th class=\"n\">Fraction of D2's layers</th><td>" + Escaped(text) + "</td></tr>\n";
    // Orders that disagree are among the warnings.
    return row;
}

// The fit as the analysis window shows it, in 32-bit numbers.
void AddWindowFit(std::string& html, const FitReportContent& c) {
    // The numbers come from `c.fit`, not from the double precision statistics beside them, so the
    // last digits of the two tables may differ. The mean size is worked out here from the 32-bit
    // slope and intercept with the wavelength of the settings.
    const AnalysisSettings& options = *c.options;
    html +=
        "<table>\n<caption>As the analysis window shows it</caption>\n"
        "<tr><th>n</th><th>Slope</th><th>Intercept</th><th>R</th><th class=\"n\">Mean size "
        "(Å)</th></tr>\n"
        "<tr><td class=\"n\">" +
        SignificantText(c.fit.n, 1) + "</td><td class=\"n\">" + SignificantText(c.fit.slope, 6) +
        "</td><td class=\"n\">" + SignificantText(c.fit.intercept, 6) + "</td><td class=\"n\">" +
        WithoutNegativeZero(FormatFixed3(c.fit.R)) + "</td><td class=\"n\">" +
        WithoutNegativeZero(
            FormatFixed0(MeanSizeWith(c.fit.slope, c.fit.intercept, options.wavelength.value))) +
        "</td></tr>\n</table>\n";
}

void AddStatistics(std::string& html, const FitReportContent& c) {
    const LineStatistics& s = c.analysis.statistics;
    // A line through two points fits them exactly and leaves n - 2 = 0 degrees of freedom, so the
    // t test of R does not exist and the text says so. A p value missing for another n is shown as
    // not available.
    std::string p = "no test possible";
    if (s.rPValue) {
        p = SignificantText(*s.rPValue, 3);
    } else if (s.n != 2) {
        p = kNotAvailableText;
    }
    // Fieller's interval for a ratio can be open at an end, so each limit is optional and is
    // judged on its own: a low limit of 85 without a high one gives "[85, unbounded] Å".
    const std::string ci =
        std::string("[") +
        (s.meanSizeLow ? WithoutNegativeZero(FormatFixed0(*s.meanSizeLow)) : "unbounded") + ", " +
        (s.meanSizeHigh ? WithoutNegativeZero(FormatFixed0(*s.meanSizeHigh)) : "unbounded") + "] Å";
    html += "<table>\n<caption>Statistics (double precision" +
            std::string(s.weighted ? ", weighted by 1/σ²" : "") +
            ")</caption>\n<tr><th class=\"n\">Slope</th><td>" + SignificantText(s.slope, 6) +
            " ± " + SignificantText(s.slopeSE, 3) +
            "</td></tr>\n<tr><th class=\"n\">Intercept</th><td>" + SignificantText(s.intercept, 6) +
            " ± " + SignificantText(s.interceptSE, 3) +
            "</td></tr>\n<tr><th class=\"n\">R</th><td>" + SignificantText(s.R, 6) +
            "</td></tr>\n<tr><th class=\"n\">p of R (two-sided t)</th><td>" + p +
            "</td></tr>\n<tr><th class=\"n\">Mean size</th><td>" +
            WithoutNegativeZero(FormatFixed0(s.meanSize)) +
            " Å</td></tr>\n<tr><th class=\"n\">95 % interval (Fieller)</th><td>" + ci +
            "</td></tr>\n" + CompositionRow(c) + "</table>\n";
}

void AddWarnings(std::string& html, const FitReportContent& c) {
    const std::vector<std::string> warnings = ReportWarnings(c);
    if (warnings.empty()) {
        // An empty list is stated in words, so that the reader can tell that there are no warnings
        // from a page that does not mention them.
        html += "<p align=\"left\">Warnings: none.</p>\n";
        return;
    }
    html += "<p class=\"warn\" align=\"left\"><b>Warnings</b></p>\n<ul class=\"warn\">\n";
    for (const std::string& warning : warnings) {
        html += "<li align=\"left\">" + Escaped(warning) + "</li>\n";
    }
    html += "</ul>\n";
}

// The order's status: the peak fit's where the peaks were fitted here, else
// whether the peak set file gives the order a peak.
std::string StatusText(const FitReportContent& c, const OrderRow& r) {
    // An empty status marks an order whose peak was not fitted here, and the position and breadth
    // decide instead. A NaN in either fails the comparison and reads as "no peak".
    const std::string& fitted = c.statuses[Order(r.order)];
    if (!fitted.empty()) {
        return Escaped(fitted);
    }
    return r.position > 0.0 && r.breadth > 0.0 ? "given" : "no peak";
}

void AddOrderTable(std::string& html, const FitReportContent& c) {
    // One number of decimals per column: positions and breadths as the peak
    // fields hold them, β cos θ to four significant digits of the column's
    // largest, Q, the fitted Q and the residual alike so they can be subtracted.
    std::vector<double> xs, qs;
    // The residuals take no part in choosing the decimals, although their column is written with
    // those of Q.
    for (const OrderRow& r : c.analysis.rows) {
        xs.push_back(r.x);
        qs.push_back(r.q);
        qs.push_back(r.qFit);
    }
    const int xDecimals = ColumnDecimals(xs, 4, 4, 8);
    const int qDecimals = ColumnDecimals(qs, 4, 4, 6);
    html +=
        "<table class=\"orders\">\n<caption>Per "
        "order</caption>\n<tr><th>Order</th><th>Used</th><th>Status</th><th>Position<br>(°2θ)</th>"
        "<th>d (Å)</th>";
    // This header cell and the measured breadth's cell in each row hang on the same flag. Changing
    // one condition without the other would shift the columns against their headings.
    if (c.correction.applied) {
        html += "<th>Measured (°2θ)</th>";
    }
    html +=
        "<th>Breadth<br>(°2θ)</th><th>β cos θ<br>(rad)</th><th>Q</th><th>Fitted "
        "Q</th><th>Residual</th></tr>\n";
    // The correction's status as a mark on the breadth, explained below the
    // table: a column of words would not leave the table room on one page.
    bool extrapolated = false, partUsed = false, notPositive = false;
    for (const OrderRow& r : c.analysis.rows) {
        html += "<tr><td class=\"n\">" + FormatOrderLabel(r.order) + "</td><td class=\"n\">" +
                (r.used ? "yes" : "no") + "</td><td class=\"s\">" + StatusText(c, r) +
                "</td><td class=\"n\">" + ColumnNumber(r.position, 4) + "</td><td class=\"n\">" +
                ColumnNumber(r.d, 4) + "</td>";
        std::string breadth = ColumnNumber(r.breadth, 4);
        if (c.correction.applied) {
            const CorrectedBreadth& b = c.correction.orders[Order(r.order)];
            html += "<td class=\"n\">" + ColumnNumber(static_cast<float>(b.measured), 4) + "</td>";
            // A breadth without a positive remainder has no number to show, so the mark replaces
            // it, while the other marks are added behind the number. Extrapolation is tested apart
            // from the status, so a cell can carry two marks, as in "0.1234 † *".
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
        html += "<td class=\"n\">" + breadth + "</td><td class=\"n\">" +
                ColumnNumber(r.x, xDecimals) + "</td><td class=\"n\">" +
                ColumnNumber(r.q, qDecimals) + "</td><td class=\"n\">" +
                ColumnNumber(r.qFit, qDecimals) + "</td><td class=\"n\">" +
                ColumnNumber(r.residual, qDecimals) + "</td></tr>\n";
    }
    html += "</table>\n";
    // The flags were set while the rows were written, so this note has to follow them. It explains
    // just the marks that occur in the table.
    if (c.correction.applied) {
        html +=
            "<p>Breadths corrected for the instrument: Lorentzian parts subtract, Gaussian parts "
            "in quadrature.";
        if (extrapolated)
            html += " * Outside the standard's range: the instrument's breadth is extrapolated.";
        if (partUsed)
            html += " † One part used up by the instrument's.";
        if (notPositive)
            html += " ‡ Not above the instrument's: no corrected breadth, left out of the fit.";
        html += "</p>\n";
    }
}

// The source is escaped but `alt` is written as it stands, so it must be fixed text without quotes
// or markup.
std::string Image(const std::string& source, int width, int height, const char* alt) {
    return "<img src=\"" + Escaped(source) + "\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" alt=\"" + alt + "\">";
}

}  // namespace

std::string ComposeFitReportHtml(const FitReportContent& c, const ReportPictures& pictures) {
    // The classes named in this style block are the ones the helpers write into their cells: "n"
    // for numbers that must not wrap, "s" for the status column, "pic" for the borderless layout
    // cells. Renaming one here means renaming it there.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Breadth–Q analysis of " +
        Escaped(c.file) +
        "</title>\n<style>\nbody { font-family: sans-serif; font-size: 10pt; }\n"
        "table { border-collapse: collapse; margin: 0.3em 0; }\n"
        "th, td { border: 1px solid #999; padding: 1px 3px; text-align: right; }\n"
        "td.n, th.n { white-space: nowrap; }\ntd.s { text-align: left; white-space: nowrap; }\n"
        ".sum { font-family: monospace; font-size: 8pt; }\n.warn { color: #8a1c00; }\n"
        "table.orders td, table.orders th { font-size: 9pt; }\n"
        "th { background: #eee; }\ncaption { text-align: left; font-weight: bold; }\n"
        "h1 { font-size: 14pt; margin: 0 0 0.3em 0; }\n"
        "td.pic { border: none; padding: 0 8px 0 0; text-align: left; vertical-align: top; }\n"
        "p.lines { font-size: 8pt; margin: 0.3em 0; }\n"
        "</style>\n</head>\n<body>\n";
    html += "<h1>Breadth–Q analysis</h1>\n<table>\n";
    AddSources(html, c);
    html += "</table>\n";

    // An image source takes precedence over an inline SVG if both are given. The SVG is inserted
    // as markup, unescaped, and has to be a complete element.
    if (!pictures.diffractogram.empty()) {
        html += "<p>" +
                Image(pictures.diffractogram, kReportPatternWidth, kReportPatternHeight,
                      "The pattern with its fitted orders") +
                "</p>\n";
    } else if (!pictures.diffractogramSvg.empty()) {
        html += "<div>" + pictures.diffractogramSvg + "</div>\n";
    }
    // The picture of the fit beside its numbers.
    // A paragraph of reference lines below wraps in the picture's width.
    html += c.referenceLines ? "<table>\n<tr><td class=\"pic\" width=\"" +
                                   std::to_string(kReportPlotWidth + 8) + "\">"
                             : std::string("<table>\n<tr><td class=\"pic\">");
    // The layout cell opened above stays open until the window's fit and the reference lines are
    // written under the plot. With reference lines its width is 340 + 8 = 348, the plot and the
    // cell's right padding.
    html += pictures.plot.empty()
                ? ComposeFitSvg(c, kReportPlotWidth, kReportPlotHeight)
                : Image(pictures.plot, kReportPlotWidth, kReportPlotHeight, "Q against β cos θ");
    AddWindowFit(html, c);
    // Beside the numbers rather than among the sources: the page's height is
    // spoken for, and the column under the fit's picture has room.
    if (c.referenceLines) {
        // An asked-for but empty list still prints this paragraph, with the text that no line
        // falls inside the range; only a missing list leaves it out.
        html += "<p class=\"lines\" align=\"left\">Reference lines in the diffractogram: " +
                Escaped(DescribeReportReferenceLines(*c.referenceLines)) + "</p>\n";
    }
    // Closes the plot's cell and opens the one beside it, which takes the statistics and the
    // warnings.
    html += "</td><td class=\"pic\">\n";
    AddStatistics(html, c);
    AddWarnings(html, c);
    html += "</td></tr>\n</table>\n";
    // Written after the layout table is closed, so the many columns get the full width of the
    // page.
    AddOrderTable(html, c);
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace lemvo
