/*
 * Gives readers a read-only view of the program-wide analysis records and keeps the note of the
 * last refinement. The view stores nothing itself: its getters look the records up at each call,
 * so one shared object is enough and shows later changes.
 */
#include "ui/analysis_records.h"

#include <optional>

#include "files/peak_file.h"
#include "ui/pattern_peak_source.h"

namespace lemvo {

namespace {

std::optional<RefinementNote>& KeptRefinement() {
    static std::optional<RefinementNote> note;
    return note;
}

class ProgramRecordsView final : public AnalysisRecords {
  public:
    const DSpacingPair& Pair() const override { return gDSpacingPair; }
    const PeakSet& Peaks() const override { return gPeakSet; }
    const OrderQTable& OrderQ() const override { return gOrderQTable; }
    const BreadthQFit& Fit() const override { return gBreadthQFit; }
    const RefinementLog& Refinement() const override { return gRefinementLog; }
    const std::string& PeakFileName() const override { return CurrentPeakFileName; }
    const PatternPeakSource* PatternSource() const override { return CurrentPatternPeakSource(); }
    // The pointer leads into the kept note itself: a later NoteRefinement changes what it shows,
    // and after ResetRefinementNote it must not be used.
    const RefinementNote* LastRefinement() const override {
        return KeptRefinement() ? &*KeptRefinement() : nullptr;
    }
};

}  // namespace

void NoteRefinement(const RefinementNote& note) {
    KeptRefinement() = note;
}

void ResetRefinementNote() {
    KeptRefinement().reset();
}

const AnalysisRecords& ProgramAnalysisRecords() {
    static const ProgramRecordsView records;
    return records;
}

}  // namespace lemvo
