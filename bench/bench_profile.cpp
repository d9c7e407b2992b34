// The peak search and the profile fits on a 5,000-point pattern with eight
// basal orders: what `lemvo-cli peaks` and the pattern window run for every
// pattern they open.

#include <benchmark/benchmark.h>

#include "profile/basal_peaks.h"
#include "profile/peak_search.h"
#include "tests/profile/synthetic_pattern.h"

namespace {

using namespace lemvo;

// 3 ... 78 °2θ in 0.015° steps: 5,001 points, orders 1 to 8 of D1 = 10 Å and
// D2 = 17 Å all inside.
const PatternInput& EightOrderPattern() {
    static const PatternInput pattern = test::MakePattern(test::MixedLayerRecipe(78.0, 1));
    return pattern;
}

void BM_FindPeakCandidates(benchmark::State& state) {
    const PatternInput& pattern = EightOrderPattern();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindPeakCandidates(pattern, 5.0));
    }
    state.counters["points"] = static_cast<double>(pattern.twoTheta.size());
}
BENCHMARK(BM_FindPeakCandidates)->Unit(benchmark::kMillisecond);

void BM_FitEightOrders(benchmark::State& state) {
    const PatternInput& pattern = EightOrderPattern();
    const std::vector<int> orders{1, 2, 3, 4, 5, 6, 7, 8};
    int fitted = 0;
    for (auto _ : state) {
        const PeakFitResult result = FitBasalPeaks(pattern, 10.0, 17.0, orders, PeakFitOptions{});
        fitted = 0;
        for (const FittedPeak& row : result.peaks) {
            fitted += row.status == PeakStatus::kFitted ? 1 : 0;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["points"] = static_cast<double>(pattern.twoTheta.size());
    state.counters["fitted"] = fitted;
}
BENCHMARK(BM_FitEightOrders)->Unit(benchmark::kMillisecond);

void BM_FitAllPeaks(benchmark::State& state) {
    const PatternInput& pattern = EightOrderPattern();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FitAllPeaks(pattern, PeakFitOptions{}));
    }
}
BENCHMARK(BM_FitAllPeaks)->Unit(benchmark::kMillisecond);

// One order refitted from a start the user dragged to, as the window does.
void BM_RefitOneOrder(benchmark::State& state) {
    const PatternInput& pattern = EightOrderPattern();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FitPeakInRange(pattern, 17.0, 19.0, 2, PeakFitOptions{}));
    }
}
BENCHMARK(BM_RefitOneOrder)->Unit(benchmark::kMillisecond);

}  // namespace
