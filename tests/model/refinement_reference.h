#pragma once

#include "model/refinement.h"

namespace lemvo::test {

// The grid search done the plain way: the pair is set to each grid point and a
// full RecomputeFit runs there. RefineDSpacings must give the same results bit
// for bit; this one is the yardstick.
RefineStatus ReferenceRefineDSpacings(DSpacingPair& pair, const PeakSet& peaks, OrderQTable& table,
                                      BreadthQFit& fit, RefinementLog& log);

}  // namespace lemvo::test
