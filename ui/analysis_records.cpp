#include "ui/analysis_records.h"

#include "files/peak_file.h"

namespace lemvo {

namespace {

class ProgramRecordsView final : public AnalysisRecords {
  public:
    const DSpacingPair& Pair() const override { return gDSpacingPair; }
    const PeakSet& Peaks() const override { return gPeakSet; }
    const OrderQTable& OrderQ() const override { return gOrderQTable; }
    const BreadthQFit& Fit() const override { return gBreadthQFit; }
    const RefinementLog& Refinement() const override { return gRefinementLog; }
    const std::string& PeakFileName() const override { return CurrentPeakFileName; }
};

}  // namespace

const AnalysisRecords& ProgramAnalysisRecords() {
    static const ProgramRecordsView records;
    return records;
}

}  // namespace lemvo
