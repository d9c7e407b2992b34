#pragma once

#include <cstddef>
#include <vector>

#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/peak_set.h"

namespace lemvo {

// R over the grid that "Fine-tune d-spacings" searches, computed on demand so
// that the search itself stays as fast as it is: the same 32-bit grid
// coordinates (D·29/30 in steps of 0.02 Å while below D·31/30) and the same fit
// at each point, so every R here equals the R the search rated there.
struct RefinementSurface {
    bool refused = false;   // a d-spacing the search would refuse
    std::vector<float> d1;  // grid coordinates, ascending
    std::vector<float> d2;
    std::vector<float> R;  // R[i·d2.size() + j] at (d1[i], d2[j]); NaN where undefined
    std::vector<std::size_t> improvements;  // indices into R of the running bests, in scan order
    DSpacingPair best{};                    // the pair the search ends on
    float startR = 0.0f;                    // R at the starting pair

    float At(std::size_t i, std::size_t j) const { return R[i * d2.size() + j]; }
};

// The surface around `pair` for `peaks`. A start the search refuses (see
// DSpacingSearchable) gives an empty surface with `refused` set.
RefinementSurface ComputeRefinementSurface(const DSpacingPair& pair, const PeakSet& peaks);

}  // namespace lemvo
