/*
 * Rates every pair on the search grid and keeps all the R values, not just the winner. The fit at
 * the starting pair comes first because its R sets the threshold; a start that cannot be searched
 * returns with only that R. Then d1 runs outside and d2 inside, the order in which R is indexed.
 */
#include "statistics/refinement_surface.h"

#include "model/float_store.h"
#include "model/order_q.h"
#include "model/refinement.h"

namespace lemvo {

namespace {

// The coordinates of one grid axis, those of the search.
std::vector<float> GridAxis(float start) {
    float coordinates[kMaxGridCoordinates];
    const int count = GridCoordinates(start, coordinates);
    return std::vector<float>(coordinates, coordinates + count);
}

}  // namespace

RefinementSurface ComputeRefinementSurface(const DSpacingPair& pair, const PeakSet& peaks) {
    RefinementSurface surface;
    surface.best = pair;
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(pair, peaks, table, fit);
    surface.startR = fit.R;
    if (!DSpacingSearchable(pair.D1) || !DSpacingSearchable(pair.D2)) {
        surface.refused = true;
        return surface;
    }
    surface.d1 = GridAxis(pair.D1);
    surface.d2 = GridAxis(pair.D2);
    surface.R.reserve(surface.d1.size() * surface.d2.size());
    // The search's threshold: R0 − 0.1, then every R at or above the running best.
    float bestR = StoreFloat(static_cast<double>(surface.startR) - 0.1);
    for (float d1 : surface.d1) {
        for (float d2 : surface.d2) {
            RecomputeFit(DSpacingPair{d1, d2}, peaks, table, fit);
            // With startR 0.95 acceptance begins at 0.85, so the final pair can rate below the
            // start. Equal R moves the best to the later pair, and NaN is never accepted.
            if (fit.R >= bestR) {
                bestR = fit.R;
                surface.best = DSpacingPair{d1, d2};
                // Taken before the push below, so the size is this point's own index.
                surface.improvements.push_back(surface.R.size());
            }
            surface.R.push_back(fit.R);
        }
    }
    return surface;
}

}  // namespace lemvo
