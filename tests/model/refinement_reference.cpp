/*
 * Searches a rectangular grid around the starting d-spacings, row by row with D2 running fastest,
 * for the highest R. RecomputeFit reads the current pair and refreshes the table and fit, whose R
 * then decides whether the point is logged.
 */
#include "tests/model/refinement_reference.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace lemvo::test {
namespace {

// Clamps to 0 to 2, the range of 1 - R for a true correlation, so rounding past 1 or -1 cannot
// widen the column.
double ShownDeviation(float r) {
    double deviation = 1.0 - r;
    if (deviation < 0.0) {
        deviation = 0.0;
    }
    if (deviation > 2.0) {
        deviation = 2.0;
    }
    return deviation;
}

}  // namespace

RefineStatus ReferenceRefineDSpacings(DSpacingPair& pair, const PeakSet& peaks, OrderQTable& table,
                                      BreadthQFit& fit, RefinementLog& log) {
    const float d1Start = pair.D1;
    const float d2Start = pair.D2;
    const float r0 = fit.R;
    log.count = 1;
    log.improvements = 0;
    log.refused = false;
    if (std::isnan(r0)) {
        std::snprintf(log.lines[1].data(), RefinementLog::kLineSize,
                      "   n/a       %2.3f      %2.3f", d1Start, d2Start);
    } else {
        std::snprintf(log.lines[1].data(), RefinementLog::kLineSize,
                      "  %1.3f      %2.3f      %2.3f", ShownDeviation(r0), d1Start, d2Start);
    }
    if (!DSpacingSearchable(d1Start) || !DSpacingSearchable(d2Start)) {
        log.refused = true;
        return RefineStatus::kRefused;
    }
    // Starting 0.1 below r0 lets slightly worse points be logged: r0 = 0.996 admits R from 0.896.
    float bestR =
        std::isnan(r0) ? -std::numeric_limits<float>::infinity() : static_cast<float>(r0 - 0.1);
    float bestD1 = d1Start;
    float bestD2 = d2Start;
    float d1 = static_cast<float>(d1Start - d1Start / 30.0);
    while (d1 < d1Start + d1Start / 30.0) {
        pair.D1 = d1;
        float d2 = static_cast<float>(d2Start - d2Start / 30.0);
        while (d2 < d2Start + d2Start / 30.0) {
            pair.D2 = d2;
            RecomputeFit(pair, peaks, table, fit);
            // A NaN R fails this test and is skipped; a tie passes, so the later point wins.
            if (fit.R >= bestR) {
                bestR = fit.R;
                bestD1 = pair.D1;
                bestD2 = pair.D2;
                ++log.improvements;
                if (log.count < RefinementLog::kCapacity) {
                    ++log.count;
                    std::snprintf(log.lines[log.count].data(), RefinementLog::kLineSize,
                                  "  %1.3f      %3.3g      %2.3f", ShownDeviation(fit.R), pair.D1,
                                  pair.D2);
                }
            }
            d2 = static_cast<float>(d2 + 0.02);
        }
        // The rounded float sum carries into the next step, so computing d1 from an index could
        // change bits.
        d1 = static_cast<float>(d1 + 0.02);
    }
    // Only the pair goes back to the best point; table and fit stay as the last grid point left
    // them.
    pair.D1 = bestD1;
    pair.D2 = bestD2;
    return RefineStatus::kSearched;
}

}  // namespace lemvo::test
