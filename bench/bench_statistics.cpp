// Speed of the statistics beside the fit: one fit's statistics and per-order
// table (what fit and every batch row pay on top of the fit), the instrument
// correction of one breadth, and the refinement surface, which refits every
// grid point apart from the search.
#include <benchmark/benchmark.h>

#include <cmath>

#include "model/breadth_q_fit.h"
#include "model/order_q.h"
#include "statistics/instrument_profile.h"
#include "statistics/line_statistics.h"
#include "statistics/order_table.h"
#include "statistics/refinement_surface.h"
#include "tests/model/worked_example.h"

namespace lemvo {
namespace {

void BM_FitStatisticsAndTable(benchmark::State& state) {
    const PeakSet peaks = test::WorkedPeaksAllOrders();
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(test::kWorkedPair, peaks, table, fit);
    for (auto _ : state) {
        const LineStatistics s = ComputeFitStatistics(fit, kWavelength);
        benchmark::DoNotOptimize(s.meanSizeLow);
        benchmark::DoNotOptimize(BuildOrderTable(peaks, table, s));
    }
}
BENCHMARK(BM_FitStatisticsAndTable);

void BM_CorrectBreadth(benchmark::State& state) {
    InstrumentProfile profile;
    profile.form = InstrumentProfile::Form::kCaglioti;
    profile.coefficients = {0.004, -0.002, 0.0025};
    profile.eta = 0.4;
    double measured = 0.3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(measured);
        benchmark::DoNotOptimize(CorrectBreadth(profile, 25.0, measured, std::nan("")).corrected);
    }
}
BENCHMARK(BM_CorrectBreadth);

// The worked example's 48 × 34 grid, and a 30 Å × 30 Å one of about 10,000
// points; "per_point" is the time per grid point.
void BM_RefinementSurface(benchmark::State& state) {
    const float d = static_cast<float>(state.range(0)) / 10.0f;
    const DSpacingPair pair{d, d * 10.0f / 14.2f};
    const PeakSet peaks = test::WorkedPeaksAllOrders();
    std::size_t points = 0;
    for (auto _ : state) {
        const RefinementSurface surface = ComputeRefinementSurface(pair, peaks);
        points = surface.R.size();
        benchmark::DoNotOptimize(surface.best);
    }
    state.counters["per_point"] = benchmark::Counter(
        static_cast<double>(points),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefinementSurface)->Arg(142)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lemvo
