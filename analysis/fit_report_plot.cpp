/*
 * Draws the measured orders as points with their fitted straight line, first as a list of plain
 * shapes in pixels, then as SVG text. LayFitPlot settles the y axis, takes the frame's left side
 * from the width of its labels, fits the x axis into what is left and only then turns data into
 * pixels. PlaceOrderLabels runs last, since a label can avoid the points only when all of them are
 * known. ComposeFitSvg writes the shapes in list order, so later ones cover earlier ones. Text
 * widths are estimated from the number of characters, and nothing is kept between calls.
 */
#include "analysis/fit_report_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "analysis/report_columns.h"
#include "model/number_text.h"

namespace lemvo {

namespace {

// A text's box around its baseline: the font's ascent above, its descent below.
constexpr double kAscent = 0.93 * kPlotFontSize;
constexpr double kDescent = 0.24 * kPlotFontSize;
constexpr double kDiscRadius = 4.0;

// The next step of 1, 2 or 5 times a power of ten above `step`.
double NextStep(double step) {
    // The small addend keeps an exact power of ten in its own decade when its logarithm comes out
    // a hair too low.
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double mantissa = step / power;
    // The limits lie between 1, 2 and 5, so a mantissa slightly off by rounding still finds its
    // successor: 0.2 has power 0.1 and mantissa 2 and gives 0.5; 0.5 gives 1.
    if (mantissa < 1.5)
        return 2.0 * power;
    if (mantissa < 3.5)
        return 5.0 * power;
    return 10.0 * power;
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about five parts.
double NiceStep(double span) {
    // The span must be above zero, which PaddedRange provides. A span of 1.08 gives 0.216, and the
    // first candidate not below it is 0.5; rounding up keeps the span to five steps or fewer.
    const double raw = span / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (raw <= m * power)
            return m * power;
    }
    // Reached when the raw step lies above five times the power: a span of 40 gives 8, hence 10.
    return 10.0 * power;
}

// Both ends are whole multiples of the step when AxisWithStep builds the axis, so the first and
// last ticks fall on the frame.
struct Axis {
    double low = 0.0;
    double high = 1.0;
    double step = 0.2;
    int decimals = 1;

    // Counts the intervals, not the marks: 0 to 1 by 0.2 gives 5, with marks 0 to 5. Rounding, not
    // truncating, keeps a quotient such as 4.9999 from losing the last mark.
    int Ticks() const { return static_cast<int>(std::lround((high - low) / step)); }
    double Tick(int i) const { return low + i * step; }
    std::string Label(int i) const {
        const double v = Tick(i);
        // A value within a millionth of a step of zero counts as zero, so that a rounding residue
        // brings no minus sign into the label.
        return ColumnNumber(std::fabs(v) < step * 1e-6 ? 0.0 : v, decimals);
    }
    std::size_t WidestLabel() const {
        std::size_t widest = 0;
        // The limit of 50 is the same as in the loops that draw the ticks, so the labels measured
        // are the ones drawn.
        for (int i = 0; i <= Ticks() && i <= 50; ++i) {
            widest = std::max(widest, Label(i).size());
        }
        return widest;
    }
};

// The data's range with a margin, cut at multiples of the step.
struct Range {
    double low = 0.0;
    double high = 1.0;
};

// Takes its own copy because it drops the values that are not finite; with none left the default
// range 0 to 1 stands. The cut at multiples of the step comes later, in AxisWithStep.
Range PaddedRange(std::vector<double> values) {
    values.erase(
        std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
        values.end());
    if (values.empty())
        return Range{};
    double low = *std::min_element(values.begin(), values.end());
    double high = *std::max_element(values.begin(), values.end());
    // One value, or several equal ones, would give a span of zero and no usable step. A lone 5
    // becomes 4.5 to 5.5, and 4.46 to 5.54 with the margin; a lone 0 is widened by 1 each way.
    if (!(high > low)) {
        const double pad = low != 0.0 ? std::fabs(low) * 0.1 : 1.0;
        low -= pad;
        high += pad;
    }
    // A margin keeps the outermost points and their labels inside the frame.
    const double margin = 0.04 * (high - low);
    return Range{low - margin, high + margin};
}

Axis AxisWithStep(const Range& range, double step) {
    Axis axis;
    axis.step = step;
    // Rounds outwards so that no part of the range is lost: 4.46 to 5.54 with a step of 0.5
    // becomes 4 to 6.
    axis.low = std::floor(range.low / step) * step;
    axis.high = std::ceil(range.high / step) * step;
    axis.decimals = StepDecimals(step);
    return axis;
}

// The axis over `range` whose tick labels, `room(labelWidth)` pixels apart at
// the most, leave a gap between neighbours.
template <typename Room>
Axis FitAxis(const Range& range, Room room) {
    // The test is given the whole candidate axis, because a coarser step changes the width of the
    // labels as well as their number.
    Axis axis = AxisWithStep(range, NiceStep(range.high - range.low));
    // The limit ends the search in a frame too small for any axis; the step reached after the
    // eighth try is then taken untested.
    for (int tries = 0; tries < 8; ++tries) {
        if (room(axis)) {
            break;
        }
        axis = AxisWithStep(range, NextStep(axis.step));
    }
    return axis;
}

// The shared area of a label's box and a rectangle, in square pixels; boxes that merely touch
// share none.
double Overlap(const PlotLabel& a, double left, double top, double right, double bottom) {
    const double w = std::min(a.right, right) - std::max(a.left, left);
    const double h = std::min(a.bottom, bottom) - std::max(a.top, top);
    // Both extents are tested, since two negative ones would multiply to a positive area for boxes
    // that lie apart both ways.
    return w > 0 && h > 0 ? w * h : 0.0;
}

PlotLabel LabelAt(const std::string& text, double x, double baseline) {
    PlotLabel label;
    label.text = text;
    label.x = x;
    label.baseline = baseline;
    label.left = x;
    label.right = x + PlotLabelWidth(text.size());
    label.top = baseline - kAscent;
    label.bottom = baseline + kDescent;
    return label;
}

}  // namespace

// Three characters take 0.68 · 11 · 3 = 22.44 pixels.
double PlotLabelWidth(std::size_t characters) {
    // Digits of a sans-serif face are about 0.64 em wide; a little more is kept.
    return 0.68 * kPlotFontSize * static_cast<double>(characters);
}

// Labels are placed in the order given and not moved again, so each avoids only those before it
// but all of the points, its own included. The result has one label per point, up to the shorter
// of the two lists, and a label without a free place still gets its cheapest one.
std::vector<PlotLabel> PlaceOrderLabels(const std::vector<std::pair<double, double>>& points,
                                        const std::vector<std::string>& texts, double left,
                                        double top, double right, double bottom) {
    std::vector<PlotLabel> placed;
    for (std::size_t k = 0; k < points.size() && k < texts.size(); ++k) {
        const auto [px, py] = points[k];
        const double w = PlotLabelWidth(texts[k].size());
        // Beside the point: up right first (where the eye looks for it), then
        // the other corners, the sides, above and below; farther out where
        // the points crowd.
        PlotLabel best;
        double bestCost = INFINITY;
        // The gaps of the three rings are 6, 18.87 and 31.74 pixels, one text height apart. A
        // farther ring is tried only while no spot has come out free.
        for (int ring = 1; ring <= 3 && bestCost > 0.0; ++ring) {
            const double gap = kDiscRadius + 2.0 + (ring - 1) * (kAscent + kDescent);
            // The order decides between equal costs, as only a lower cost replaces the best. A
            // text is positioned by its baseline, so spots under the point add the ascent to bring
            // the box's top, not its baseline, below the gap.
            const std::array<std::pair<double, double>, 8> spots{{
                {px + gap, py - gap},
                {px + gap, py + gap + kAscent},
                {px - gap - w, py - gap},
                {px - gap - w, py + gap + kAscent},
                {px + gap + 1, py + kAscent / 2},
                {px - gap - 1 - w, py + kAscent / 2},
                {px - w / 2, py - gap - kDescent},
                {px - w / 2, py + gap + kAscent + 1},
            }};
            for (const auto& [x, baseline] : spots) {
                const PlotLabel candidate = LabelAt(texts[k], x, baseline);
                // Outside the frame costs most: it would be cut or meet the
                // ticks; then other labels, then points, then the distance.
                const double inside = Overlap(candidate, left, top, right, bottom);
                // Worked out from the same differences as in Overlap, so that a label wholly
                // inside the frame leaves nothing over and can reach the cost of zero tested
                // below.
                const double area =
                    (candidate.right - candidate.left) * (candidate.bottom - candidate.top);
                double cost = 100.0 * (area - inside);
                for (const PlotLabel& other : placed) {
                    cost +=
                        10.0 * Overlap(candidate, other.left, other.top, other.right, other.bottom);
                }
                // A disc counts as the square around it, which is slightly stricter than its true
                // outline.
                for (const auto& [qx, qy] : points) {
                    cost += Overlap(candidate, qx - kDiscRadius, qy - kDiscRadius, qx + kDiscRadius,
                                    qy + kDiscRadius);
                }
                // Distance matters only between spots that collide: an overlap of 2 square pixels
                // with a disc in ring 1 costs 3 and beats one of 1.5 in ring 2, which costs 3.5. A
                // free spot costs zero in whatever ring.
                if (cost > 0.0) {
                    cost += ring;
                }
                if (cost < bestCost) {
                    bestCost = cost;
                    best = candidate;
                }
                if (cost == 0.0) {
                    break;
                }
            }
        }
        placed.push_back(best);
    }
    return placed;
}

// The steps depend on one another: the y labels set the left side, the left side sets the room for
// the x axis, and the pixel functions need both axes final.
std::vector<FitPlotShape> LayFitPlot(const OrderTable& rows, const LineStatistics& s, int width,
                                     int height) {
    std::vector<double> xs, ys;
    for (const OrderRow& row : rows) {
        if (std::isfinite(row.x) && std::isfinite(row.q)) {
            xs.push_back(row.x);
            ys.push_back(row.q);
        }
    }
    // The 46 pixels below the frame hold the tick labels, 18 under it, and the axis title, 10
    // above the picture's edge.
    const double top = 12, bottom = height - 46.0;
    const Range yRange = [&] {
        const Range first = PaddedRange(xs);
        std::vector<double> values = ys;
        // The line's heights at both ends of the padded x range count as data, so the y range
        // takes in the line there even where it runs beyond the points. Without a finite fit the
        // points alone decide.
        if (std::isfinite(s.slope) && std::isfinite(s.intercept)) {
            values.push_back(s.slope * first.low + s.intercept);
            values.push_back(s.slope * first.high + s.intercept);
        }
        return PaddedRange(values);
    }();
    // Rows of tick labels need a line and a little more each.
    const Axis yAxis = FitAxis(yRange, [&](const Axis& axis) {
        // With a height of 340 the frame is 282 pixels high and a row needs 16.87, so up to 16
        // intervals pass.
        return (bottom - top) / std::max(axis.Ticks(), 1) >= kAscent + kDescent + 4;
    });
    // The frame's left side leaves room for the axis title and the widest label.
    const double left = 22 + PlotLabelWidth(yAxis.WidestLabel()) + 6;
    double right = width - 12.0;
    Axis xAxis;
    // The labels depend on the frame's width and its right side on the last label, so the axis is
    // fitted a second time to the side found first. At a width of 560 a last label of four
    // characters moves the side from 548 to 543.04.
    for (int pass = 0; pass < 2; ++pass) {
        xAxis = FitAxis(PaddedRange(xs), [&](const Axis& axis) {
            return (right - left) / std::max(axis.Ticks(), 1) >=
                   PlotLabelWidth(axis.WidestLabel()) + 8;
        });
        // The last label is centred on the frame's right side: half of it
        // must fit beside.
        right = std::min(width - 12.0,
                         width - 2.0 - PlotLabelWidth(xAxis.Label(xAxis.Ticks()).size()) / 2);
    }
    auto px = [&](double x) {
        return left + (x - xAxis.low) / (xAxis.high - xAxis.low) * (right - left);
    };
    // Subtracts from the bottom, because pixels count downwards while values grow upwards.
    auto py = [&](double y) {
        return bottom - (y - yAxis.low) / (yAxis.high - yAxis.low) * (bottom - top);
    };
    std::vector<FitPlotShape> shapes;
    auto line = [&](double x1, double y1, double x2, double y2, const char* stroke,
                    double strokeWidth = 1.0) {
        FitPlotShape shape;
        shape.kind = FitPlotShape::Kind::kLine;
        shape.x1 = x1;
        shape.y1 = y1;
        shape.x2 = x2;
        shape.y2 = y2;
        shape.stroke = stroke;
        shape.strokeWidth = strokeWidth;
        shapes.push_back(shape);
    };
    auto text = [&](double x, double y, const std::string& words, FitPlotShape::Anchor anchor,
                    bool vertical = false) {
        FitPlotShape shape;
        shape.kind = FitPlotShape::Kind::kText;
        shape.x1 = x;
        shape.y1 = y;
        shape.text = words;
        shape.anchor = anchor;
        shape.vertical = vertical;
        shapes.push_back(shape);
    };
    // Must be the first shape, as it would cover whatever came before it. Its corner stays at the
    // default 0, 0.
    FitPlotShape background;
    background.kind = FitPlotShape::Kind::kRect;
    background.x2 = width;
    background.y2 = height;
    background.fill = "white";
    background.stroke = "none";
    shapes.push_back(background);
    // Grid and tick labels.
    for (int i = 0; i <= xAxis.Ticks() && i <= 50; ++i) {
        const double x = px(xAxis.Tick(i));
        line(x, top, x, bottom, "#ddd");
        text(x, bottom + 18, xAxis.Label(i), FitPlotShape::Anchor::kMiddle);
    }
    for (int i = 0; i <= yAxis.Ticks() && i <= 50; ++i) {
        const double y = py(yAxis.Tick(i));
        line(left, y, right, y, "#ddd");
        text(left - 6, y + 4, yAxis.Label(i), FitPlotShape::Anchor::kEnd);
    }
    // Follows the grid so that its black outline lies over the ends of the grey lines; without a
    // fill it leaves them visible.
    FitPlotShape frame;
    frame.kind = FitPlotShape::Kind::kRect;
    frame.x1 = left;
    frame.y1 = top;
    frame.x2 = right - left;
    frame.y2 = bottom - top;
    frame.fill = "none";
    frame.stroke = "black";
    shapes.push_back(frame);
    text((left + right) / 2, height - 10.0, "β cos θ (rad)", FitPlotShape::Anchor::kMiddle);
    text(12, (top + bottom) / 2, "Q", FitPlotShape::Anchor::kMiddle, true);
    if (std::isfinite(s.slope) && std::isfinite(s.intercept)) {
        // Spans the whole x axis, not just the points, and comes before the discs so that they lie
        // on top of it.
        line(px(xAxis.low), py(s.slope * xAxis.low + s.intercept), px(xAxis.high),
             py(s.slope * xAxis.high + s.intercept), "#1f4e9c", 1.5);
    }
    std::vector<std::pair<double, double>> points;
    std::vector<std::string> texts;
    for (const OrderRow& row : rows) {
        // The same test as for the axis ranges above, so every point drawn has had its say in
        // them.
        if (!std::isfinite(row.x) || !std::isfinite(row.q))
            continue;
        FitPlotShape disc;
        disc.kind = FitPlotShape::Kind::kCircle;
        disc.x1 = px(row.x);
        disc.y1 = py(row.q);
        disc.x2 = kDiscRadius;
        // An unused order is filled with white, not left hollow, so that grid and line do not show
        // through its circle.
        disc.fill = row.used ? "black" : "white";
        disc.stroke = row.used ? "" : "black";
        shapes.push_back(disc);
        // Both lists grow together, since PlaceOrderLabels pairs them by index.
        points.emplace_back(px(row.x), py(row.q));
        texts.push_back(FormatOrderLabel(row.order));
    }
    for (const PlotLabel& label : PlaceOrderLabels(points, texts, left, top, right, bottom)) {
        // The boxes were laid out from the text's left end, so another anchor would shift the text
        // out of its box.
        text(label.x, label.baseline, label.text, FitPlotShape::Anchor::kStart);
    }
    return shapes;
}

std::string ComposeFitSvg(const OrderTable& rows, const LineStatistics& statistics, int width,
                          int height) {
    auto n = [](double v) { return FormatCsvNumber(v, 6); };
    // The font size repeats kPlotFontSize as a literal; the two must change together, or the texts
    // no longer match the boxes worked out for them.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(width) + " " + std::to_string(height) +
                      "\" font-family=\"sans-serif\" font-size=\"11\" role=\"img\" "
                      "aria-label=\"Q against beta cos theta with the fitted line\">\n";
    for (const FitPlotShape& shape : LayFitPlot(rows, statistics, width, height)) {
        switch (shape.kind) {
            case FitPlotShape::Kind::kRect:
                // Here x2 and y2 are a width and a height, not a second corner. A stroke of "none"
                // is left out, as SVG draws no outline by default.
                svg += "<rect x=\"" + n(shape.x1) + "\" y=\"" + n(shape.y1) + "\" width=\"" +
                       n(shape.x2) + "\" height=\"" + n(shape.y2) + "\" fill=\"" + shape.fill +
                       "\"" + (shape.stroke == "none" ? "" : " stroke=\"" + shape.stroke + "\"") +
                       "/>\n";
                break;
            case FitPlotShape::Kind::kLine:
                svg += "<line x1=\"" + n(shape.x1) + "\" y1=\"" + n(shape.y1) + "\" x2=\"" +
                       n(shape.x2) + "\" y2=\"" + n(shape.y2) + "\" stroke=\"" + shape.stroke +
                       "\"" +
                       (shape.strokeWidth != 1.0 ? " stroke-width=\"" + n(shape.strokeWidth) + "\""
                                                 : std::string()) +
                       "/>\n";
                break;
            case FitPlotShape::Kind::kCircle:
                svg += "<circle cx=\"" + n(shape.x1) + "\" cy=\"" + n(shape.y1) + "\" r=\"" +
                       n(shape.x2) + "\" fill=\"" + shape.fill + "\"" +
                       (shape.stroke.empty() ? "" : " stroke=\"" + shape.stroke + "\"") + "/>\n";
                break;
            case FitPlotShape::Kind::kText: {
                // An empty anchor stands for SVG's default, the start of the text.
                const char* anchor = shape.anchor == FitPlotShape::Anchor::kMiddle ? "middle"
                                     : shape.anchor == FitPlotShape::Anchor::kEnd  ? "end"
                                                                                   : "";
                // A vertical text turns about its own anchor point, so its position stays as laid
                // out.
                svg += "<text x=\"" + n(shape.x1) + "\" y=\"" + n(shape.y1) + "\"" +
                       (*anchor != 0 ? " text-anchor=\"" + std::string(anchor) + "\""
                                     : std::string()) +
                       (shape.vertical
                            ? " transform=\"rotate(-90 " + n(shape.x1) + " " + n(shape.y1) + ")\""
                            : std::string()) +
                       ">" + shape.text + "</text>\n";
                break;
            }
        }
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace lemvo
