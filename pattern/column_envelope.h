#pragma once

#include <cstddef>
#include <vector>

namespace lemvo {

// What the points of one pixel column of a plot hold: the first and last value
// (to join the columns in order) and the lowest and highest (drawn as a vertical
// stroke). A column without points has count 0.
struct ColumnSpan {
    double first = 0;
    double last = 0;
    double low = 0;
    double high = 0;
    std::size_t count = 0;
};

// Splits x0 ... x1 into `columns` equal columns and gathers the points of the
// ascending `x` (with values `y`) that fall in each. Only the points in view are
// visited (found by bisection), so drawing a large pattern costs a few strokes
// per column whatever its size. `out` is resized to `columns`.
void ComputeColumnEnvelope(const std::vector<double>& x, const std::vector<double>& y, double x0,
                           double x1, int columns, std::vector<ColumnSpan>& out);

}  // namespace lemvo
