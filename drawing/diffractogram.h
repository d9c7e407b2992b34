#pragma once

#include <functional>
#include <string>
#include <vector>

#include "drawing/drawing_surface.h"

namespace lemvo {

// How the counts are scaled on the vertical axis.
enum class IntensityScale { kLinear, kSquareRoot, kLog };

// The counts as the vertical axis shows them on `scale`.
double ScaledCounts(double counts, IntensityScale scale);

// One measured pattern drawn as a line: ascending angles (°2θ) and their counts.
// The vectors are the caller's and must outlive the drawing.
struct DiffractogramSeries {
    const std::vector<double>* twoTheta = nullptr;
    const std::vector<double>* counts = nullptr;
    Rgb colour{40, 40, 40};
    std::string legend;  // empty: no legend entry
};

// A curve in counts over low ... high °2θ (a fitted profile, its background),
// sampled every two device units of the view.
struct DiffractogramCurve {
    double low = 0.0;
    double high = 0.0;
    std::function<double(double)> counts;
    int penStyle = PS_SOLID;
    int penWidth = 1;
    Rgb colour{200, 30, 30};
};

// A labelled marker at a peak's position.
struct DiffractogramMarker {
    double position = 0.0;  // °2θ
    std::string label;
    // The label's row, counted down from the first (0), so that the labels of
    // markers close together need not lie on each other.
    int labelRow = 0;
};

// A reference line: a labelled vertical mark where another phase's reflection
// (or a component's order) falls, from the bottom of the plot up to `length`
// of its height (a weak reflection's mark is shorter), the label above it.
struct DiffractogramLine {
    double twoTheta = 0.0;
    std::string label;
    double length = 1.0;  // 0 ... 1
    Rgb colour{0, 130, 70};
};

// Tick marks where a component's orders fall, one row of them above the
// bottom of the plot, with a legend entry.
struct DiffractogramTicks {
    std::vector<double> twoTheta;
    Rgb colour;
    std::string legend;
};

// What the diffractogram shows, independent of the view: the patterns (the
// first names the axes), the fitted curves, the markers, the order ticks (one
// row each, the first highest) and the residual of the fits (ascending
// angles), drawn in a strip below when there are markers.
struct Diffractogram {
    std::string title;
    std::vector<DiffractogramSeries> series;
    std::vector<DiffractogramCurve> curves;
    std::vector<DiffractogramMarker> markers;
    std::vector<DiffractogramTicks> ticks;
    std::vector<DiffractogramLine> lines;  // reference lines, drawn behind the counts
    // Reference lines' labels that find no free row clear of the other
    // labels and the markers' are left off (the line is drawn) rather than
    // drawn over them: for a small picture that must stay readable, such as a
    // report's. Otherwise the last row takes them.
    bool lineLabelsApart = false;
    std::vector<double> residualTwoTheta;
    std::vector<double> residual;
    // °2θ → d (Å) for the d-spacing scale along the top; empty: none.
    std::function<double(double)> spacing;
};

// The part of the pattern in view: 2θ from x0 to x1, scaled counts from y0 to y1.
struct DiffractogramView {
    double x0 = 0.0;
    double x1 = 1.0;
    double y0 = 0.0;
    double y1 = 1.0;
    IntensityScale scale = IntensityScale::kLinear;
    bool dAxis = false;
    friend bool operator==(const DiffractogramView&, const DiffractogramView&) = default;
};

// The vertical range that shows the counts between view.x0 and view.x1 with a
// margin (from 0 on the linear scale); 0 ... 1 without counts there.
void FitViewToCounts(DiffractogramView& view, const std::vector<double>& twoTheta,
                     const std::vector<double>& counts);

// A rectangle in device units; right and bottom are inclusive, as drawn.
struct DiffractogramBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width - 1; }
    int Bottom() const { return top + height - 1; }
};

// Where the plot and the residual strip lie in a picture of width x height.
struct DiffractogramFrame {
    DiffractogramBox main;
    DiffractogramBox residual;
};
DiffractogramFrame DiffractogramLayout(int width, int height);

// The marker labels' baseline below the top of the plot, and from one row of
// them to the next.
inline constexpr int kMarkerLabelDrop = 20;
inline constexpr int kMarkerLabelRowStep = 14;

// Where a reference line in view is drawn in a picture of width x height:
// its x, the top of its mark, the centre and baseline of its label, and
// whether the label is drawn (see Diffractogram::lineLabelsApart).
struct PlacedReferenceLine {
    std::size_t line = 0;  // index into Diffractogram::lines
    double x = 0.0;
    double top = 0.0;
    double labelCentre = 0.0;
    double baseline = 0.0;
    bool labelled = true;
};
std::vector<PlacedReferenceLine> PlaceReferenceLines(int width, int height,
                                                     const Diffractogram& picture,
                                                     const DiffractogramView& view);

// Draws the diffractogram over width x height device units: axes with ticks
// (and the d-spacing scale on request), the order ticks, the counts (every
// point while few are in view, else each device column's extremes, so a pattern
// of any length draws in a few strokes per column), the curves, the markers,
// the residual strip and the legend. Sizes outside 1 ... 32000 draw nothing.
void DrawDiffractogram(DrawingSurface& surface, int width, int height, const Diffractogram& picture,
                       const DiffractogramView& view);

}  // namespace lemvo
