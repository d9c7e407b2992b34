#pragma once

#include <string>
#include <vector>

#include "statistics/line_statistics.h"

namespace lemvo {

// What a reader of a breadth–Q result must know beside its numbers. The
// specified results stay as they are; the details view and the report list
// these warnings under them.
struct ResultWarningInput {
    // The statistics of the fit as used (its n, R's p-value, the mean size and
    // its interval).
    LineStatistics statistics;
    // A Fine-tune ran on this fit's orders.
    bool fineTuned = false;
    // Orders whose fitted position lies at the edge of their expected interval
    // (see AtIntervalEdge), in increasing order.
    std::vector<int> edgeOrders;
    // An instrument file is known for the session but the breadths were used
    // without its correction.
    bool instrumentUncorrected = false;
};

// One line per warning, in a fixed order: too few orders, a Fine-tune on too
// few orders, a negative or unbounded mean size, an R that is not significant,
// orders at an interval's edge, a missing instrument correction. Numbers keep
// the decimal point under any locale.
std::vector<std::string> ResultWarnings(const ResultWarningInput& input);

// Whether a peak fitted at `position` (°2θ) for the expected interval `low`
// ... `high` lies at its edge: beyond it, in the tolerance the search adds on
// both sides, where the reflection of that order should not be.
bool AtIntervalEdge(double position, double low, double high);

}  // namespace lemvo
