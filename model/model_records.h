#pragma once

namespace lemvo {

// Returns the model's program-wide records (gPeakSet, gDSpacingPair,
// gOrderQTable, gBreadthQFit, gRefinementLog) to their state at program start.
void ResetModelRecords();

}  // namespace lemvo
