/*
 * Turns measured patterns, fitted curves, markers and a residual into pen strokes and texts on a
 * DrawingSurface. DrawDiffractogram checks the size and the view, takes the boxes from
 * DiffractogramLayout and hands the drawing functions one Canvas, which maps angles and counts to
 * device units; what is drawn later lies over what came before. Positions stay doubles until
 * Clamp16 narrows them for the surface. The view's vertical range is in scaled counts, so
 * FitViewToCounts has to run with the same intensity scale that is then drawn.
 */
#include "drawing/diffractogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/number_text.h"

namespace lemvo {

namespace {

// The margins hold the text around the plot: count labels on the left, title, legend and d values
// above, angle labels and the axis name below. The offsets in DrawAxes and DrawLegend rely on
// these sizes.
constexpr int kLeftMargin = 64;
constexpr int kRightMargin = 16;
constexpr int kTopMargin = 40;
constexpr int kBottomMargin = 36;
// Both the height asked of the font and the row distance by which PlaceReferenceLines keeps labels
// apart.
constexpr int kFontHeight = 14;
constexpr int kLegendStep = 170;  // device units from one legend entry to the next

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{120, 120, 120};
constexpr Rgb kRed{200, 30, 30};

// The limit comes before the narrowing, because a value such as 40000 would not fit 16 bits and
// would land elsewhere in the picture; here it becomes 32000. NaN and infinities become 0, as
// rounding them has no defined result.
std::int16_t Clamp16(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -32000.0, 32000.0)));
}

// A "nice" tick step near span / count: 1, 2 or 5 times a power of ten.
double TickStep(double span, int count) {
    // The span must be above 0 for the logarithm; DrawDiffractogram refuses views where it is not.
    // For a span of 68 and a count of 8, raw is 8.5 and power 1, so 1, 2 and 5 are too small and
    // the step is 10.
    const double raw = span / std::max(count, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    // Reached if rounding in the logarithm or the power leaves even the factor 10 just short of
    // raw.
    return 10.0 * power;
}

std::string TickText(double value, double step) {
    // As many decimals as the step needs: 0.5 gives 1, 0.02 gives 2, and 20 gives 0. The 1e-9
    // keeps a step of 0.01, whose logarithm may come out a hair below -2, from getting a third
    // decimal.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    // Ticks are reached by repeated addition, so the one at zero may be a tiny remainder of either
    // sign; it is made exactly 0 so that no stray minus gets into the label.
    return FormatDecimal(std::abs(value) < step * 1e-6 ? 0.0 : value, 'f', decimals);
}

// The pens a drawing makes, selected one after the other and deleted at the end.
class Pens {
  public:
    explicit Pens(DrawingSurface& surface) : surface_(surface) {}
    ~Pens() {
        // The default pen goes in first because, by GDI's rules, an object must not be deleted
        // while it is selected.
        surface_.SelectObject(kDefaultPen);
        for (const HGDIOBJ pen : made_) {
            surface_.DeleteObject(pen);
        }
    }
    // A copy would delete the same pens a second time.
    Pens(const Pens&) = delete;
    Pens& operator=(const Pens&) = delete;

    void Use(int style, int width, Rgb colour) {
        // A new pen is made on every call, even for a colour used before, and is kept until the
        // destructor runs.
        const HGDIOBJ pen = surface_.CreatePen(style, width, colour);
        surface_.SelectObject(pen);
        made_.push_back(pen);
    }

  private:
    DrawingSurface& surface_;
    std::vector<HGDIOBJ> made_;
};

// Everything a part of the drawing needs: the surface, the frame and the
// mapping of the view onto it.
struct Canvas {
    // The references are borrowed, so a Canvas must not outlive what DrawDiffractogram sets up for
    // it. It is filled by position there, so the order of the members matters.
    DrawingSurface& s;
    Pens& pens;
    const DiffractogramFrame& frame;
    const DiffractogramView& view;
    int width = 0;
    int height = 0;
    // Device units per degree of 2θ and per unit of scaled counts.
    double xScale = 1.0;
    double yScale = 1.0;

    // Unlike Y this does not limit its result, so callers leave out angles beyond the view
    // themselves. With the view from 2 to 70 over 680 units the scale is 10, and 12° lies at 64 +
    // 100 = 164.
    double X(double twoTheta) const { return frame.main.left + (twoTheta - view.x0) * xScale; }
    // Counts on the view's scale, kept inside the plot as a clip would.
    double Y(double counts) const {
        // Device units grow downwards, hence the subtraction from the bottom.
        const double y =
            frame.main.Bottom() - (ScaledCounts(counts, view.scale) - view.y0) * yScale;
        return std::clamp(y, static_cast<double>(frame.main.top),
                          static_cast<double>(frame.main.Bottom()));
    }
    void Line(double x1, double y1, double x2, double y2) const {
        s.MoveTo(Clamp16(x1), Clamp16(y1));
        s.LineTo(Clamp16(x2), Clamp16(y2));
    }
    void Text(double x, double y, unsigned align, const std::string& text) const {
        // Set for every text, so no caller depends on the alignment the previous one left. It also
        // decides whether y means the baseline or the top of the text.
        s.SetTextAlign(align);
        s.TextOut(Clamp16(x), Clamp16(y), text);
    }
    void Outline(const DiffractogramBox& box) const {
        // Line leaves the current position at the top right corner, from where the next three
        // strokes go round the box.
        Line(box.left, box.top, box.Right(), box.top);
        s.LineTo(Clamp16(box.Right()), Clamp16(box.Bottom()));
        s.LineTo(Clamp16(box.left), Clamp16(box.Bottom()));
        s.LineTo(Clamp16(box.left), Clamp16(box.top));
    }
};

// The indices of the ascending `x` from x0 to x1.
std::pair<std::size_t, std::size_t> InView(const std::vector<double>& x, double x0, double x1) {
    // Both limits are included, and the result is half open: for angles 1, 2, 3, 4 and a view from
    // 2 to 3 it is {1, 3}. Starting the second search at begin keeps last from falling below
    // first.
    const auto begin = std::lower_bound(x.begin(), x.end(), x0);
    const auto end = std::upper_bound(begin, x.end(), x1);
    return {static_cast<std::size_t>(begin - x.begin()), static_cast<std::size_t>(end - x.begin())};
}

// Calls column(c, first, last, low, high) for each of `columns` columns across
// x0 ... x1 that holds points of first ... last, left to right.
template <typename Column>
void ForEachColumn(const std::vector<double>& x, const std::vector<double>& y, std::size_t first,
                   std::size_t last, double x0, double x1, int columns, Column column) {
    // No column is open yet. The angles must ascend, since a column counts as finished as soon as
    // a point falls into another one.
    long current = -1;
    double firstValue = 0.0, lastValue = 0.0, low = 0.0, high = 0.0;
    const double perColumn = columns / (x1 - x0);
    for (std::size_t i = first; i < last; ++i) {
        const double v = y[i];
        if (!std::isfinite(v)) {
            // A column with nothing but such values is not reported at all.
            continue;
        }
        // A point exactly at x1 would fall one past the end: with 680 columns it gives 680, which
        // the clamp puts into the last column, 679.
        const long c =
            std::clamp(static_cast<long>(std::floor((x[i] - x0) * perColumn)), 0L, columns - 1L);
        if (c != current) {
            if (current >= 0) {
                column(current, firstValue, lastValue, low, high);
            }
            current = c;
            firstValue = low = high = v;
        }
        low = std::min(low, v);
        high = std::max(high, v);
        lastValue = v;
    }
    // The last column has no successor to report it, so that is done here.
    if (current >= 0) {
        column(current, firstValue, lastValue, low, high);
    }
}

void DrawAxes(const Canvas& c, const Diffractogram& picture) {
    const DiffractogramBox& main = c.frame.main;
    const DiffractogramBox& strip = c.frame.residual;
    const DiffractogramView& v = c.view;
    c.pens.Use(PS_SOLID, 0, kBlack);
    c.Outline(main);
    c.Outline(strip);

    // Aims at one tick per 80 units or so, and at no fewer than two intervals, before TickStep
    // rounds the step up.
    const double xStep = TickStep(v.x1 - v.x0, std::max(2, main.width / 80));
    // Starts at the first multiple of the step inside the view: from 2 with a step of 10 that is
    // 10. The 1e-9 saves a tick on the right edge from the rounding the additions gather.
    for (double t = std::ceil(v.x0 / xStep) * xStep; t <= v.x1 + 1e-9; t += xStep) {
        // Rounded once, so that the angle tick below the strip and the d tick above the plot share
        // the same column.
        const double x = static_cast<double>(std::lround(c.X(t)));
        c.Line(x, strip.Bottom(), x, strip.Bottom() + 4);
        c.Text(x, strip.Bottom() + 6, TA_CENTER | TA_TOP, TickText(t, xStep));
        if (v.dAxis && picture.spacing) {
            const double d = picture.spacing(t);
            // An angle without a usable spacing keeps its 2θ tick and gets no d value.
            if (std::isfinite(d) && d > 0) {
                c.Line(x, main.top, x, main.top - 4);
                c.Text(x, main.top - 6, TA_CENTER | TA_BASELINE, FormatDecimal(d, 'f', 2));
            }
        }
    }
    c.Text(main.Right(), c.height - 4, TA_RIGHT | TA_BASELINE, "°2θ");
    if (v.dAxis && picture.spacing) {
        c.Text(4, main.top - 6, TA_LEFT | TA_BASELINE, "d (Å)");
    }

    const double yStep = TickStep(v.y1 - v.y0, std::max(2, main.height / 50));
    for (double t = std::ceil(v.y0 / yStep) * yStep; t <= v.y1 + 1e-9; t += yStep) {
        // Here t is already in scaled counts, so Canvas::Y must not be used: it would apply the
        // square root or logarithm a second time.
        const double y = static_cast<double>(std::lround(main.Bottom() - (t - v.y0) * c.yScale));
        c.Line(main.left - 4, y, main.left, y);
        const std::string label = TickText(t, yStep);
        // On the logarithmic scale t is an exponent, so the tick at 3 reads "1e3". On the square
        // root scale the label stays the root: 10 stands for 100 counts, which is why the title
        // says so.
        c.Text(main.left - 6, y + 5, TA_RIGHT | TA_BASELINE,
               v.scale == IntensityScale::kLog ? "1e" + label : label);
    }
    const char* yTitle = v.scale == IntensityScale::kLinear       ? "counts"
                         : v.scale == IntensityScale::kSquareRoot ? "√counts"
                                                                  : "log counts";
    c.Text(4, 14, TA_LEFT | TA_BASELINE, yTitle);
    if (!picture.title.empty()) {
        c.Text(main.Right(), 14, TA_RIGHT | TA_BASELINE, picture.title);
    }
}

void DrawOrderTicks(const Canvas& c, const Diffractogram& picture) {
    const int rows = static_cast<int>(picture.ticks.size());
    for (int i = 0; i < rows; ++i) {
        const DiffractogramTicks& ticks = picture.ticks[static_cast<std::size_t>(i)];
        // Rows are counted from the bottom, which puts the first entry highest. Of three entries
        // the first gets row 2 and runs from 22 to 30 units above the bottom; marks are 8 long
        // with 2 between rows.
        const int row = rows - 1 - i;
        c.pens.Use(PS_SOLID, 2, ticks.colour);
        for (const double t : ticks.twoTheta) {
            if (t >= c.view.x0 && t <= c.view.x1) {
                const double x = c.X(t);
                c.Line(x, c.frame.main.Bottom() - 2 - 10 * row, x,
                       c.frame.main.Bottom() - 10 - 10 * row);
            }
        }
    }
}

// Every point while there are few in view, else each column's first, lowest,
// highest and last value joined in order.
void DrawSeries(const Canvas& c, const DiffractogramSeries& series) {
    if (series.twoTheta == nullptr || series.counts == nullptr) {
        return;
    }
    const std::vector<double>& x = *series.twoTheta;
    const std::vector<double>& y = *series.counts;
    const auto [first, last] = InView(x, c.view.x0, c.view.x1);
    if (last <= first) {
        return;
    }
    c.pens.Use(PS_SOLID, 0, series.colour);
    const int columns = c.frame.main.width;
    bool started = false;
    // The first call places the pen and later ones draw. Values that are not finite are skipped
    // before they get here, so the line runs straight across them instead of breaking as in
    // DrawCurves.
    auto to = [&](double px, double counts) {
        if (started) {
            c.s.LineTo(Clamp16(px), Clamp16(c.Y(counts)));
        } else {
            c.s.MoveTo(Clamp16(px), Clamp16(c.Y(counts)));
            started = true;
        }
    };
    // In a plot 680 wide, up to 2040 points are drawn singly; beyond that the work depends on the
    // number of columns rather than of points.
    if (last - first <= 3 * static_cast<std::size_t>(columns)) {
        for (std::size_t i = first; i < last; ++i) {
            if (std::isfinite(y[i])) {
                to(c.X(x[i]), y[i]);
            }
        }
        return;
    }
    ForEachColumn(x, y, first, last, c.view.x0, c.view.x1, columns,
                  [&](long column, double firstValue, double lastValue, double low, double high) {
                      const double px = c.frame.main.left + static_cast<double>(column);
                      // The first value opens the trace. Later columns are entered from the last
                      // value of the column before, directly to their lowest.
                      if (!started) {
                          to(px, firstValue);
                      }
                      // Going through both extremes keeps a narrow peak at its full height however
                      // many points share the column.
                      to(px, low);
                      to(px, high);
                      to(px, lastValue);
                  });
}

void DrawCurves(const Canvas& c, const Diffractogram& picture) {
    for (const DiffractogramCurve& curve : picture.curves) {
        const double low = std::max(curve.low, c.view.x0);
        const double high = std::min(curve.high, c.view.x1);
        // Written as a negation so that a NaN limit is refused along with a range outside the
        // view.
        if (!(high > low) || !curve.counts) {
            continue;
        }
        c.pens.Use(curve.penStyle, curve.penWidth, curve.colour);
        // One step per two device units: 4° at 10 units per degree give 20 steps and 21 samples.
        const int steps = std::max(2, static_cast<int>((high - low) * c.xScale / 2));
        bool started = false;
        for (int i = 0; i <= steps; ++i) {
            const double t = low + (high - low) * i / steps;
            const double counts = curve.counts(t);
            if (!std::isfinite(counts)) {
                // Lifts the pen, so the curve resumes with a move after the gap.
                started = false;
                continue;
            }
            const std::int16_t x = Clamp16(c.X(t));
            const std::int16_t y = Clamp16(c.Y(counts));
            if (started) {
                c.s.LineTo(x, y);
            } else {
                c.s.MoveTo(x, y);
                started = true;
            }
        }
    }
}

// The width of a label in device units, about: the font's characters are
// narrower than its height. UTF-8 continuation bytes take no room of their own.
int LabelWidth(const std::string& text) {
    int characters = 0;
    for (const char byte : text) {
        characters += (static_cast<unsigned char>(byte) & 0xC0) == 0x80 ? 0 : 1;
    }
    // The product comes before the division, as 11 / 20 alone would be 0 in whole numbers. Five
    // characters give 770 / 20 = 38 units.
    return characters * kFontHeight * 11 / 20;
}

void DrawReferenceLines(const Canvas& c, const Diffractogram& picture) {
    for (const PlacedReferenceLine& placed :
         PlaceReferenceLines(c.width, c.height, picture, c.view)) {
        // Lines out of view are missing from the placed ones, so the colour and the label have to
        // be found through the stored index.
        const DiffractogramLine& line = picture.lines[placed.line];
        c.pens.Use(PS_DOT, 0, line.colour);
        c.Line(placed.x, c.frame.main.Bottom(), placed.x, placed.top);
        if (placed.labelled) {
            c.Text(placed.labelCentre, placed.baseline, TA_CENTER | TA_BASELINE, line.label);
        }
    }
}

void DrawMarkers(const Canvas& c, const Diffractogram& picture) {
    if (picture.markers.empty()) {
        return;
    }
    const DiffractogramBox& main = c.frame.main;
    c.pens.Use(PS_DASH, 0, kRed);
    for (const DiffractogramMarker& marker : picture.markers) {
        if (marker.position >= c.view.x0 && marker.position <= c.view.x1) {
            const double x = c.X(marker.position);
            // The line starts 4 units below its own label's baseline: row 1 has its baseline at 34
            // and its line from 38 below the plot's top. PlaceReferenceLines computes the same
            // baseline and has to change with this one.
            const int drop = kMarkerLabelDrop + marker.labelRow * kMarkerLabelRowStep;
            c.Line(x, main.top + drop + 4, x, main.Bottom());
            c.Text(x, main.top + drop, TA_CENTER | TA_BASELINE, marker.label);
        }
    }
}

// Counts minus the fitted model where a fit covers them, as a stroke from the
// zero line per point, or per column when they crowd.
void DrawResidual(const Canvas& c, const Diffractogram& picture) {
    // Without markers the strip stays an empty frame, drawn by DrawAxes.
    if (picture.markers.empty()) {
        return;
    }
    const DiffractogramBox& r = c.frame.residual;
    const int mid = (r.top + r.Bottom()) / 2;  // the zero line on a whole device unit
    // Starting from 1 avoids a division by zero for a perfect fit and keeps differences below one
    // count small. The whole residual is searched, not just the part in view, so moving along the
    // angles does not change the scale.
    double largest = 1.0;
    for (const double value : picture.residual) {
        if (std::isfinite(value)) {
            largest = std::max(largest, std::abs(value));
        }
    }
    // The 1 taken off keeps the largest stroke clear of the frame: a strip 92 high has 45 units
    // each way, so with a largest value of 90 one count is half a unit.
    const double scale = (r.height / 2.0 - 1) / largest;
    auto y = [&](double value) {
        return std::clamp(mid - value * scale, 1.0 * r.top, 1.0 * r.Bottom());
    };
    c.pens.Use(PS_SOLID, 0, kGrey);
    c.Line(r.left, mid, r.Right(), mid);
    c.pens.Use(PS_SOLID, 0, kRed);
    const std::vector<double>& x = picture.residualTwoTheta;
    const auto [first, last] = InView(x, c.view.x0, c.view.x1);
    if (last - first <= 3 * static_cast<std::size_t>(r.width)) {
        // One trace down each stroke and back along the zero line to the next,
        // broken where the fits leave a gap.
        double previous = -1e9;
        for (std::size_t i = first; i < last; ++i) {
            if (!std::isfinite(picture.residual[i])) {
                continue;
            }
            const double px = c.X(x[i]);
            // Points up to 3 units apart are joined along the zero line, wider gaps are jumped.
            // The starting value of previous makes the first point a jump.
            if (px - previous > 3) {
                c.s.MoveTo(Clamp16(px), Clamp16(mid));
            } else {
                c.s.LineTo(Clamp16(px), Clamp16(mid));
            }
            c.s.LineTo(Clamp16(px), Clamp16(y(picture.residual[i])));
            c.s.LineTo(Clamp16(px), Clamp16(mid));
            previous = px;
        }
    } else {
        ForEachColumn(x, picture.residual, first, last, c.view.x0, c.view.x1, r.width,
                      [&](long column, double, double, double low, double high) {
                          const double px = r.left + static_cast<double>(column);
                          // Zero is drawn into the range so that the stroke reaches the zero line:
                          // values from 2 to 5 give a stroke from 5 down to 0.
                          c.Line(px, y(std::max(high, 0.0)), px, y(std::min(low, 0.0)));
                      });
    }
    c.Text(4, mid + 5, TA_LEFT | TA_BASELINE, "Residual");
}

// The order ticks' and the patterns' legend entries in one row above the plot.
void DrawLegend(const Canvas& c, const Diffractogram& picture) {
    std::vector<std::pair<Rgb, std::string>> entries;
    for (const DiffractogramTicks& ticks : picture.ticks) {
        if (!ticks.legend.empty()) {
            entries.emplace_back(ticks.colour, ticks.legend);
        }
    }
    for (const DiffractogramSeries& series : picture.series) {
        if (!series.legend.empty()) {
            entries.emplace_back(series.colour, series.legend);
        }
    }
    double x = c.frame.main.left + 24;
    const double y = 14;
    for (const auto& [colour, text] : entries) {
        c.pens.Use(PS_SOLID, 2, colour);
        c.Line(x, y - 8, x, y + 2);
        c.Text(x + 6, y, TA_LEFT | TA_BASELINE, text);
        // A fixed step, as the text is not measured: entries start at 88, 258, 428 and so on.
        x += kLegendStep;
    }
}

}  // namespace

double ScaledCounts(double counts, IntensityScale scale) {
    switch (scale) {
        case IntensityScale::kSquareRoot:
            // Negative counts are raised to 0 here, and counts below 1 to 1 for the logarithm, so
            // both scales start at 0. For 100 counts they give 10 and 2; the linear scale passes
            // negative counts through.
            return std::sqrt(std::max(counts, 0.0));
        case IntensityScale::kLog:
            return std::log10(std::max(counts, 1.0));
        case IntensityScale::kLinear:
            break;
    }
    return counts;
}

void FitViewToCounts(DiffractogramView& view, const std::vector<double>& twoTheta,
                     const std::vector<double>& counts) {
    const auto [first, last] = InView(twoTheta, view.x0, view.x1);
    double low = INFINITY, high = -INFINITY;
    for (std::size_t i = first; i < last && i < counts.size(); ++i) {
        const double v = ScaledCounts(counts[i], view.scale);
        // A NaN fails the comparisons inside min and max and so leaves both limits as they were.
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // With no usable count low is still above high, and the range 0 to 1 takes over.
    if (!(high >= low)) {
        low = 0;
        high = 1;
    }
    // The minimum keeps y1 above y0 when all counts are equal, as DrawDiffractogram draws nothing
    // otherwise.
    const double pad = std::max((high - low) * 0.05, 1e-9);
    // Counts from 100 to 1100 give a pad of 50 and a linear view from 0 to 1150. A negative lowest
    // count becomes the bottom itself, without a pad.
    view.y0 = view.scale == IntensityScale::kLinear ? std::min(0.0, low) : low - pad;
    view.y1 = high + pad;
}

DiffractogramFrame DiffractogramLayout(int width, int height) {
    // A picture of 760 x 536 has 460 units here: 92 for the strip, 6 for the gap and 362 for the
    // plot. The minimums keep the boxes positive in tiny pictures, with a plot no lower than 14,
    // even if they then reach past the edge.
    const int plotHeight = std::max(height - kTopMargin - kBottomMargin, 40);
    const int residual = std::max(plotHeight / 5, 20);
    DiffractogramFrame frame;
    frame.main = {kLeftMargin, kTopMargin, std::max(width - kLeftMargin - kRightMargin, 40),
                  plotHeight - residual - 6};
    frame.residual = {kLeftMargin, frame.main.Bottom() + 6, frame.main.width, residual};
    return frame;
}

// Dotted marks from the bottom, each labelled at its top; a label that would
// overlap one already placed goes down a line, so close lines (kaolinite 7.16
// and chlorite 7.1 Å) stay readable, and the markers' labels above stay clear.
std::vector<PlacedReferenceLine> PlaceReferenceLines(int width, int height,
                                                     const Diffractogram& picture,
                                                     const DiffractogramView& view) {
    std::vector<PlacedReferenceLine> result;
    if (!(view.x1 > view.x0)) {
        return result;
    }
    const DiffractogramBox main = DiffractogramLayout(width, height).main;
    const double xScale = main.width / (view.x1 - view.x0);
    const auto toX = [&](double twoTheta) { return main.left + (twoTheta - view.x0) * xScale; };
    // The top of a mark of full length, 48 units below the plot's top.
    const double highest = main.top + kMarkerLabelDrop + 2 * kFontHeight;
    struct Placed {
        double left, right, baseline;
    };
    std::vector<Placed> placed;
    // Kept apart, the markers' labels are in the way too, and a label has a
    // little room on either side, as a real font may be wider than guessed.
    const double spare = picture.lineLabelsApart ? 4.0 : 0.0;
    if (picture.lineLabelsApart) {
        for (const DiffractogramMarker& marker : picture.markers) {
            if (marker.position >= view.x0 && marker.position <= view.x1) {
                const double half = LabelWidth(marker.label) / 2.0 + 2.0 + spare;
                const double x = toX(marker.position);
                placed.push_back({x - half, x + half,
                                  static_cast<double>(main.top + kMarkerLabelDrop +
                                                      marker.labelRow * kMarkerLabelRowStep)});
            }
        }
    }
    for (std::size_t i = 0; i < picture.lines.size(); ++i) {
        const DiffractogramLine& line = picture.lines[i];
        if (!(line.twoTheta >= view.x0 && line.twoTheta <= view.x1)) {
            continue;
        }
        PlacedReferenceLine shown;
        shown.line = i;
        shown.x = toX(line.twoTheta);
        // A length that is not finite counts as full, and the weakest mark keeps a tenth of the
        // height. With the plot from 40 to 401, highest is 88 and a length of 0.5 ends at 244.5.
        const double length = std::clamp(std::isfinite(line.length) ? line.length : 1.0, 0.1, 1.0);
        shown.top = main.Bottom() - length * (main.Bottom() - highest);
        // Half the room the label takes. For a label wider than the plot, the max in the clamp
        // below keeps the upper limit from falling under the lower one, which std::clamp does not
        // allow.
        const double half = LabelWidth(line.label) / 2.0 + 2.0 + spare;
        // A label at the plot's side stays inside it.
        shown.labelCentre =
            std::clamp(shown.x, main.left + half, std::max(main.left + half, main.Right() - half));
        const double at = shown.labelCentre;
        double baseline = shown.top - 3;
        const auto overlaps = [&](double y) {
            return std::any_of(placed.begin(), placed.end(), [&](const Placed& p) {
                // Labels clash when their spans meet and their baselines are less than a font
                // height apart, so a move by one full row is enough to clear a label on the same
                // baseline.
                return at + half > p.left && at - half < p.right &&
                       std::abs(y - p.baseline) < kFontHeight;
            });
        };
        // Of two close lines of full length the first keeps baseline 85 and the second goes to 99.
        // Near the bottom the search ends even if the place is taken.
        while (overlaps(baseline) && baseline + kFontHeight < main.Bottom() - kFontHeight) {
            baseline += kFontHeight;
        }
        // Kept apart, a label with no room below the mark's top may stand
        // higher, over the line, where the markers' labels leave room.
        for (double up = shown.top - 3 - kFontHeight;
             picture.lineLabelsApart && overlaps(baseline) && up >= main.top + kFontHeight;
             up -= kFontHeight) {
            if (!overlaps(up)) {
                // This also ends the loop, as the new baseline no longer overlaps: the nearest
                // free row above is taken.
                baseline = up;
            }
        }
        shown.baseline = baseline;
        shown.labelled = !picture.lineLabelsApart || !overlaps(baseline);
        // A label left off reserves no room. Lines are placed in the order given, so earlier ones
        // get first choice.
        if (shown.labelled) {
            placed.push_back({at - half, at + half, baseline});
        }
        result.push_back(shown);
    }
    return result;
}

void DrawDiffractogram(DrawingSurface& s, int width, int height, const Diffractogram& picture,
                       const DiffractogramView& view) {
    // The negated comparisons refuse NaN limits too. Returning here, before anything is selected,
    // leaves the surface untouched.
    if (width < 1 || height < 1 || width > 32000 || height > 32000 || !(view.x1 > view.x0) ||
        !(view.y1 > view.y0)) {
        return;
    }
    const DiffractogramFrame frame = DiffractogramLayout(width, height);
    LogFont request;
    request.height = kFontHeight;
    request.pitchAndFamily = 0x22;  // variable pitch, sans-serif
    const HGDIOBJ font = s.CreateFontIndirect(request);
    const HGDIOBJ oldFont = s.SelectObject(font);
    // Keeps labels from blanking out the strokes behind them.
    const int oldMode = s.SetBkMode(TRANSPARENT);
    {
        // The inner block ends the life of the pens before the surface gets its old state back.
        Pens pens(s);
        const Canvas canvas{s,
                            pens,
                            frame,
                            view,
                            width,
                            height,
                            frame.main.width / (view.x1 - view.x0),
                            frame.main.height / (view.y1 - view.y0)};
        DrawAxes(canvas, picture);
        DrawOrderTicks(canvas, picture);
        DrawReferenceLines(canvas, picture);
        for (const DiffractogramSeries& series : picture.series) {
            DrawSeries(canvas, series);
        }
        DrawCurves(canvas, picture);
        DrawMarkers(canvas, picture);
        DrawResidual(canvas, picture);
        DrawLegend(canvas, picture);
    }
    s.SetBkMode(oldMode);
    // The old font is selected again before the new one is deleted, for the same reason as with
    // the pens.
    s.SelectObject(oldFont);
    s.DeleteObject(font);
}

}  // namespace lemvo
