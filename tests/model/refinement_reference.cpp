#include "tests/model/refinement_reference.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace lemvo::test {
namespace {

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
    const float d1_start = pair.D1;
    const float d2_start = pair.D2;
    const float r0 = fit.R;
    log.count = 1;
    log.improvements = 0;
    log.refused = false;
    if (std::isnan(r0)) {
        std::snprintf(log.lines[1].data(), RefinementLog::kLineSize,
                      "   n/a       %2.3f      %2.3f", d1_start, d2_start);
    } else {
        std::snprintf(log.lines[1].data(), RefinementLog::kLineSize,
                      "  %1.3f      %2.3f      %2.3f", ShownDeviation(r0), d1_start, d2_start);
    }
    if (!DSpacingSearchable(d1_start) || !DSpacingSearchable(d2_start)) {
        log.refused = true;
        return RefineStatus::kRefused;
    }
    float best_r =
        std::isnan(r0) ? -std::numeric_limits<float>::infinity() : static_cast<float>(r0 - 0.1);
    float best_d1 = d1_start;
    float best_d2 = d2_start;
    float d1 = static_cast<float>(d1_start - d1_start / 30.0);
    while (d1 < d1_start + d1_start / 30.0) {
        pair.D1 = d1;
        float d2 = static_cast<float>(d2_start - d2_start / 30.0);
        while (d2 < d2_start + d2_start / 30.0) {
            pair.D2 = d2;
            RecomputeFit(pair, peaks, table, fit);
            if (fit.R >= best_r) {
                best_r = fit.R;
                best_d1 = pair.D1;
                best_d2 = pair.D2;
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
        d1 = static_cast<float>(d1 + 0.02);
    }
    pair.D1 = best_d1;
    pair.D2 = best_d2;
    return RefineStatus::kSearched;
}

}  // namespace lemvo::test
