/*
 * Assigns a freshly constructed value to each of the model's global records, discarding whatever
 * they held before the call.
 */
#include "model/model_records.h"

#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "model/refinement.h"

namespace lemvo {

void ResetModelRecords() {
    gPeakSet = PeakSet{};
    gDSpacingPair = DSpacingPair{};
    gOrderQTable = OrderQTable{};
    gBreadthQFit = BreadthQFit{};
    gRefinementLog = RefinementLog{};
}

}  // namespace lemvo
