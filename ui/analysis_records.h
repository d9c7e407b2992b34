#pragma once

#include <string>

#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "model/refinement.h"

namespace lemvo {

struct PatternPeakSource;
struct RefinementNote;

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
    // Where the peaks came from when a pattern window handed them over and
    // they stand as handed over; nullptr for peaks of a file or typed ones.
    virtual const PatternPeakSource* PatternSource() const { return nullptr; }
    // The last Fine-tune of this run: where it started and the pair it left
    // (the best, or the one picked in its results); nullptr when none ran.
    virtual const RefinementNote* LastRefinement() const { return nullptr; }
};

struct RefinementNote {
    DSpacingPair start{};
    DSpacingPair result{};
    bool refused = false;
};

// Keeps the last Fine-tune's start and result for the program's records
// (ResetProgramRecords forgets it).
void NoteRefinement(const RefinementNote& note);
void ResetRefinementNote();

// The program-wide records, as the analysis dialog keeps them.
const AnalysisRecords& ProgramAnalysisRecords();

}  // namespace lemvo
