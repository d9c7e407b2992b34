/*
 * Gathers, order by order, the peak as read, its Q and its distance from the fitted line. The
 * d-spacing uses the wavelength stored with the statistics, so it matches the one behind the mean
 * size. Fields not filled keep the NaN set by the constructor.
 */
#include "statistics/order_table.h"

#include <cmath>
#include <limits>

#include "model/breadth_q_fit.h"

namespace lemvo {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

OrderRow::OrderRow()
    : position(kNaN), d(kNaN), breadth(kNaN), x(kNaN), q(kNaN), qFit(kNaN), residual(kNaN) {}

double DSpacingAt(double position, double wavelength) {
    // At 0 and 360 sin θ is zero and d would be infinite; a NaN position fails the test as well.
    if (!(position > 0.0 && position < 360.0))
        return kNaN;
    return BraggSpacing(position, wavelength);
}

OrderTable BuildOrderTable(const PeakSet& peaks, const OrderQTable& table,
                           const LineStatistics& statistics) {
    OrderTable rows;
    for (const Order i : kOrders) {
        OrderRow& row = rows[i];
        row.order = i.Number();
        row.used = peaks.selected[i] == 1;
        row.position = peaks.position[i];
        row.breadth = peaks.breadth[i];
        row.d = DSpacingAt(row.position, statistics.wavelength);
        row.q = table.Q[i];
        // Without a line, slope and intercept are NaN and carry into qFit and residual.
        if (row.used || (peaks.position[i] > 0.0f && peaks.breadth[i] > 0.0f)) {
            row.x = BetaCosTheta(peaks.position[i], peaks.breadth[i]);
            row.qFit = statistics.slope * row.x + statistics.intercept;
            row.residual = row.q - row.qFit;
        }
    }
    return rows;
}

}  // namespace lemvo
