/*
 * Reduces a curve to a few values per pixel column in one pass over the points in view; both
 * searches rely on `x` being ascending.
 */
#include "pattern/column_envelope.h"

#include <algorithm>
#include <cmath>

namespace lemvo {

void ComputeColumnEnvelope(const std::vector<double>& x, const std::vector<double>& y, double x0,
                           double x1, int columns, std::vector<ColumnSpan>& out) {
    out.assign(static_cast<std::size_t>(std::max(columns, 0)), ColumnSpan{});
    const std::size_t n = std::min(x.size(), y.size());
    // The negated comparison also turns away NaN bounds; `out` already holds its empty columns.
    if (columns <= 0 || n == 0 || !(x1 > x0)) {
        return;
    }
    const auto begin = std::lower_bound(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), x0);
    const auto end = std::upper_bound(begin, x.begin() + static_cast<std::ptrdiff_t>(n), x1);
    const double scale = columns / (x1 - x0);
    for (auto it = begin; it != end; ++it) {
        const std::size_t i = static_cast<std::size_t>(it - x.begin());
        // A point exactly at x1 would land one past the end: for 10 to 20 in 100 columns, x = 20
        // gives 100 and goes to column 99.
        const int column = std::min(columns - 1, static_cast<int>((x[i] - x0) * scale));
        ColumnSpan& span = out[static_cast<std::size_t>(column)];
        const double value = y[i];
        if (span.count == 0) {
            span.first = span.low = span.high = value;
        } else {
            span.low = std::min(span.low, value);
            span.high = std::max(span.high, value);
        }
        span.last = value;
        ++span.count;
    }
}

}  // namespace lemvo
