#pragma once

#include <string>

#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "model/refinement.h"

namespace lemvo {

// What the newer windows (details, surface, report) read of the analysis the
// first dialogs hold: the program-wide records, through this narrow view, so
// that a window never reaches for the globals and a test can hand it records
// of its own.
class AnalysisRecords {
  public:
    virtual ~AnalysisRecords() = default;
    virtual const DSpacingPair& Pair() const = 0;
    virtual const PeakSet& Peaks() const = 0;
    virtual const OrderQTable& OrderQ() const = 0;
    virtual const BreadthQFit& Fit() const = 0;
    virtual const RefinementLog& Refinement() const = 0;
    virtual const std::string& PeakFileName() const = 0;
};

// The program-wide records, as the analysis dialog keeps them.
const AnalysisRecords& ProgramAnalysisRecords();

}  // namespace lemvo
