#pragma once

#include <string>

#include "drawing/drawing_surface.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "model/peak_set.h"

namespace lemvo {

class Metafile;

// The logical canvas of the breadth-Q plot: x to the right, y downwards.
inline constexpr int kPlotCanvasWidth = 500;
inline constexpr int kPlotCanvasHeight = 300;

// Target widths whose window extents (500 and 300 times 500 / width) fit the
// 16-bit coordinates of the drawing surface.
inline constexpr int kMinPlotTargetWidth = 8;
inline constexpr int kMaxPlotTargetWidth = 32767;

// Draws the breadth-Q plot of the program-wide records (gPeakSet, gOrderQTable,
// gBreadthQFit, gDSpacingPair) on `surface`, the 500 x 300 canvas scaled to
// `targetWidth` device units: the discs of the selected orders with their
// labels, the tick labels, the caption, the grid, the base line, the legend and
// the regression line. Leaves the mapping changed; restores and deletes the
// drawing objects it made. A target width outside kMinPlotTargetWidth ...
// kMaxPlotTargetWidth has no mapping and draws nothing.
void DrawPlot(DrawingSurface& surface, int targetWidth);

// The same from the given records.
void DrawPlot(DrawingSurface& surface, int targetWidth, const PeakSet& peaks,
              const OrderQTable& table, const BreadthQFit& fit, const DSpacingPair& pair);

// The legend line: R, D1, D2 and the mean size, "n/a" for a value not defined.
std::string PlotLegendText(const BreadthQFit& fit, const DSpacingPair& pair);

// Device size of the canvas at a target width under DrawPlot's mapping, to the
// nearest unit (640: 641 x 385); 0 x 0 for a width DrawPlot does not draw.
struct PlotFrameSize {
    int width = 0;
    int height = 0;
};
PlotFrameSize PlotFrameForWidth(int targetWidth);

// Records DrawPlot of the program-wide records at `targetWidth` into `picture`
// and gives the picture the canvas's frame.
void RecordPlot(Metafile& picture, int targetWidth);
void RecordPlot(Metafile& picture, int targetWidth, const PeakSet& peaks, const OrderQTable& table,
                const BreadthQFit& fit, const DSpacingPair& pair);

}  // namespace lemvo
