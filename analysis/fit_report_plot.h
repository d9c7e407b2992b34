#pragma once

#include <string>
#include <vector>

#include "statistics/line_statistics.h"
#include "statistics/order_table.h"

namespace lemvo {

// A text of the report's breadth–Q picture and the box it takes, in the
// picture's pixels (x to the right, y downwards).
struct PlotLabel {
    std::string text;
    double x = 0.0;  // left end of the text
    double baseline = 0.0;
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

// The size the report gives to a label of `characters` characters in its
// 11-pixel sans-serif font: wide enough for the widest digits, so that boxes
// that do not meet here do not meet on the page either.
double PlotLabelWidth(std::size_t characters);
inline constexpr double kPlotFontSize = 11.0;

// The order labels of the points, each beside its point where it meets no
// other label, no other point and stays inside the frame left ... right, top
// ... bottom; `points` are the points' pixels, `texts` their labels.
std::vector<PlotLabel> PlaceOrderLabels(const std::vector<std::pair<double, double>>& points,
                                        const std::vector<std::string>& texts, double left,
                                        double top, double right, double bottom);

// One mark of the report's breadth–Q picture, in the picture's pixels: a
// rectangle (x1, y1 its corner, x2, y2 its width and height), a line (from
// x1, y1 to x2, y2), a disc (centre x1, y1, radius x2) or a text (its
// baseline's anchor point x1, y1; vertical: turned a quarter to the left
// about it), in the 11-pixel sans-serif font.
struct FitPlotShape {
    enum class Kind { kRect, kLine, kCircle, kText };
    enum class Anchor { kStart, kMiddle, kEnd };
    Kind kind = Kind::kLine;
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    std::string text;
    Anchor anchor = Anchor::kStart;
    bool vertical = false;
    std::string stroke;  // a colour, "none", or empty for none
    std::string fill;    // a colour or "none"
    double strokeWidth = 1.0;
};

// The picture's marks, back to front: the same for the SVG of an HTML page
// and for the lines and texts of a PDF page.
std::vector<FitPlotShape> LayFitPlot(const OrderTable& rows, const LineStatistics& statistics,
                                     int width, int height);

// The fit as an SVG picture with both axes fitted to the points: the orders
// used as filled dots, measured orders not used as open circles, each labelled
// with its order, and the fitted line of the statistics; labelled axes with
// units, the tick labels of an axis with one number of decimals, none of them
// cut by the picture's edge. `width` and `height` in pixels.
std::string ComposeFitSvg(const OrderTable& rows, const LineStatistics& statistics, int width = 560,
                          int height = 340);

}  // namespace lemvo
