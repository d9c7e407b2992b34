// Speed of the numerical core. The refinement must finish a 30 Å x 30 Å grid
// (about 10,000 points) well within a millisecond; the counter "per_point"
// gives the time per grid point.
#include <benchmark/benchmark.h>

#include <string>

#include "model/breadth_q_fit.h"
#include "model/instruction_set.h"
#include "model/order_q.h"
#include "model/refinement.h"
#include "tests/model/refinement_reference.h"
#include "tests/model/worked_example.h"

namespace lemvo {
namespace {

// Grid points of a refinement around `pair`, counted the way the search steps.
double GridPoints(DSpacingPair pair) {
    auto count = [](float d) {
        double n = 0;
        for (float c = static_cast<float>(d - d / 30.0); c < d + d / 30.0;
             c = static_cast<float>(c + 0.02)) {
            ++n;
        }
        return n;
    };
    return count(pair.D1) * count(pair.D2);
}

// The search on the fastest instruction set, as the program runs it.
RefineStatus Refine(DSpacingPair& pair, const PeakSet& peaks, OrderQTable& table, BreadthQFit& fit,
                    RefinementLog& log) {
    return RefineDSpacings(pair, peaks, table, fit, log);
}

void BM_ComputeOrderQ(benchmark::State& state) {
    float d2 = 10.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d2);
        OrderFloats q = ComputeOrderQ(14.2f, d2);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_ComputeOrderQ);

void BM_RecomputeFit(benchmark::State& state) {
    DSpacingPair pair = test::kWorkedPair;
    const PeakSet peaks = test::WorkedPeaksAllOrders();
    OrderQTable table;
    BreadthQFit fit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pair);
        RecomputeFit(pair, peaks, table, fit);
        benchmark::DoNotOptimize(fit);
    }
}
BENCHMARK(BM_RecomputeFit);

template <typename Refinement>
void RunRefinement(benchmark::State& state, Refinement refine, DSpacingPair start,
                   const PeakSet& peaks) {
    OrderQTable table;
    BreadthQFit startFit;
    RecomputeFit(start, peaks, table, startFit);
    RefinementLog log;
    for (auto _ : state) {
        DSpacingPair pair = start;
        BreadthQFit fit = startFit;
        refine(pair, peaks, table, fit, log);
        benchmark::DoNotOptimize(pair);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = GridPoints(start);
    state.counters["per_point"] =
        benchmark::Counter(GridPoints(start), benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

void BM_RefineWorkedExample(benchmark::State& state) {
    RunRefinement(state, Refine, test::kWorkedPair, test::WorkedPeaksAllOrders());
}
BENCHMARK(BM_RefineWorkedExample)->Unit(benchmark::kMicrosecond);

void BM_Refine30x30(benchmark::State& state) {
    RunRefinement(state, Refine, {30.0f, 30.0f}, test::WorkedPeaksAllOrders());
}
BENCHMARK(BM_Refine30x30)->Unit(benchmark::kMicrosecond);

void BM_Refine30x30TwoOrders(benchmark::State& state) {
    RunRefinement(state, Refine, {30.0f, 30.0f}, test::WorkedPeaks({1, 2}));
}
BENCHMARK(BM_Refine30x30TwoOrders)->Unit(benchmark::kMicrosecond);

// The 30 Å grid (30 x 30.5 Å, 10,200 points) on each instruction set this
// processor runs: the time per grid point of each way of rating. Sets it lacks
// are not registered.
void BM_Refine30x30On(benchmark::State& state, InstructionSet set) {
    RunRefinement(
        state,
        [set](DSpacingPair& pair, const PeakSet& peaks, OrderQTable& table, BreadthQFit& fit,
              RefinementLog& log) { return RefineDSpacings(set, pair, peaks, table, fit, log); },
        {30.0f, 30.5f}, test::WorkedPeaksAllOrders());
}

const bool kRegisteredPerSet = [] {
    for (InstructionSet set : kInstructionSets) {
        if (InstructionSetAvailable(set)) {
            const std::string name = "BM_Refine30x30On/" + std::string(InstructionSetName(set));
            benchmark::RegisterBenchmark(name.c_str(), BM_Refine30x30On, set)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}();

// The same searches with a full RecomputeFit at every grid point.
void BM_PlainRefineWorkedExample(benchmark::State& state) {
    RunRefinement(state, test::ReferenceRefineDSpacings, test::kWorkedPair,
                  test::WorkedPeaksAllOrders());
}
BENCHMARK(BM_PlainRefineWorkedExample)->Unit(benchmark::kMicrosecond);

void BM_PlainRefine30x30(benchmark::State& state) {
    RunRefinement(state, test::ReferenceRefineDSpacings, {30.0f, 30.0f},
                  test::WorkedPeaksAllOrders());
}
BENCHMARK(BM_PlainRefine30x30)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lemvo
