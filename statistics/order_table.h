#pragma once

#include "model/order_q.h"
#include "model/order_tables.h"
#include "model/peak_set.h"
#include "statistics/line_statistics.h"

namespace lemvo {

// One row of the per-order table: what stands behind each point of the plot.
// Values that are not defined for the row are not-a-number.
struct OrderRow {
    int order = 0;
    bool used = false;  // selected for the fit
    double position;    // °2θ, as read
    double d;           // Å, wavelength / (2 sin θ); not-a-number unless 0 < 2θ < 360
    double breadth;     // °2θ, the breadth the fit used
    double x;           // β cos θ (rad), the 32-bit value the fit uses
    double q;           // the order's Q
    double qFit;        // slope·x + intercept of the statistics' line
    double residual;    // q − qFit

    OrderRow();
};

using OrderTable = PerOrder<OrderRow>;

// Rows for orders 1 ... 8. x, the fitted Q and the residual stand for the
// orders used and for every other order whose position and breadth are both
// above 0 (so a switched-off order shows how far it lies from the line).
OrderTable BuildOrderTable(const PeakSet& peaks, const OrderQTable& table,
                           const LineStatistics& statistics);

// d = wavelength / (2 sin θ) for a position in °2θ.
double DSpacingAt(double position, double wavelength);

}  // namespace lemvo
