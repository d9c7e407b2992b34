// The peak search and the profile fits: what `lemvo-cli peaks` and the pattern
// window run for every pattern they open. On a 5,000-point pattern with eight
// basal orders, and on the sample's eight orders (2 ... 60 °2θ) at 5 k, 50 k,
// 500 k and 5 M points, where the time should grow with the points and no
// faster, and the memory the fit adds stay within twice the pattern's own
// points (16 bytes each).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_profile_sample.h"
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

const PatternInput& SampleAtPoints(std::size_t points) {
    static std::map<std::size_t, PatternInput> made;
    auto found = made.find(points);
    if (found == made.end()) {
        found = made.emplace(points, bench::MakeSampleAtPoints(points)).first;
    }
    return found->second;
}

// kB of a line of /proc/self/status ("VmRSS:", "VmHWM:"); 0 where unknown.
double StatusKilobytes(const char* key) {
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr) {
        return 0.0;
    }
    char line[256];
    double value = 0.0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, key, std::strlen(key)) == 0) {
            value = std::strtod(line + std::strlen(key), nullptr);
        }
    }
    std::fclose(file);
    return value;
}

// Resets the resident high-water mark, so that VmHWM afterwards is the peak
// of what follows; false where the kernel does not allow it.
bool ResetPeakResident() {
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

int CountFitted(const PeakFitResult& result) {
    int fitted = 0;
    for (const FittedPeak& row : result.peaks) {
        fitted += row.status == PeakStatus::kFitted ? 1 : 0;
    }
    return fitted;
}

// Times `run` on `pattern`, then runs it once more to measure the resident
// memory it adds at its peak, as a multiple of the pattern's 16 bytes a point.
template <typename Run>
void MeasureFit(benchmark::State& state, const PatternInput& pattern, Run run) {
    int fitted = 0;
    int rows = 0;
    for (auto _ : state) {
        const PeakFitResult result = run(pattern);
        fitted = CountFitted(result);
        rows = static_cast<int>(result.peaks.size());
        benchmark::DoNotOptimize(result);
    }
    const auto points = static_cast<double>(pattern.twoTheta.size());
    state.counters["points"] = points;
    state.counters["fitted"] = fitted;
    state.counters["rows"] = rows;
    state.counters["ns_per_point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (ResetPeakResident()) {
        const double before = StatusKilobytes("VmRSS:");
        benchmark::DoNotOptimize(run(pattern));
        const double peak = StatusKilobytes("VmHWM:");
        state.counters["added_memory_per_pattern"] = (peak - before) * 1024.0 / (16.0 * points);
    }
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
        fitted = CountFitted(result);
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

// The search alone on the sample at each size.
void BM_SampleSearch(benchmark::State& state) {
    const PatternInput& pattern = SampleAtPoints(static_cast<std::size_t>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        const PeakSearch search = FindPeakCandidates(pattern, 5.0);
        found = search.candidates.size();
        benchmark::DoNotOptimize(search);
    }
    state.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(BM_SampleSearch)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(500000)
    ->Arg(5000000)
    ->Unit(benchmark::kMillisecond);

// The options of a fit on range(1) threads: 1 as `batch` fits each file,
// 0 for every core, as `lemvo-cli peaks` fits its one pattern.
PeakFitOptions OptionsOnThreads(const benchmark::State& state) {
    PeakFitOptions options;
    options.threads = state.range(1) == 0 ? std::max(1u, std::thread::hardware_concurrency())
                                          : static_cast<unsigned>(state.range(1));
    return options;
}

// `lemvo-cli peaks --d1 17 --d2 10` on the sample at each size.
void BM_SampleOrders(benchmark::State& state) {
    const std::vector<int> orders{1, 2, 3, 4, 5, 6, 7, 8};
    const PeakFitOptions options = OptionsOnThreads(state);
    MeasureFit(state, SampleAtPoints(static_cast<std::size_t>(state.range(0))),
               [&](const PatternInput& pattern) {
                   return FitBasalPeaks(pattern, 17.0, 10.0, orders, options);
               });
}
BENCHMARK(BM_SampleOrders)
    ->ArgsProduct({{5000, 50000, 500000, 5000000}, {1, 0}})
    ->ArgNames({"points", "threads"})
    ->Unit(benchmark::kMillisecond);

// `lemvo-cli peaks --all` on the sample at each size.
void BM_SampleAllPeaks(benchmark::State& state) {
    const PeakFitOptions options = OptionsOnThreads(state);
    MeasureFit(state, SampleAtPoints(static_cast<std::size_t>(state.range(0))),
               [&](const PatternInput& pattern) { return FitAllPeaks(pattern, options); });
}
BENCHMARK(BM_SampleAllPeaks)
    ->ArgsProduct({{5000, 50000, 500000, 5000000}, {1, 0}})
    ->ArgNames({"points", "threads"})
    ->Unit(benchmark::kMillisecond);

// A crowded pattern: 20 peaks of varied height and width, several of them
// overlapping, on a low-angle rise, 3 ... 63 °2θ in 0.02° steps.
const PatternInput& CrowdedPattern() {
    static const PatternInput pattern = [] {
        test::SyntheticPattern recipe;
        recipe.first = 3.0;
        recipe.last = 63.0;
        recipe.step = 0.02;
        recipe.background = 300.0;
        recipe.slope = -3.0;
        recipe.rise = 2000.0;
        recipe.riseLength = 2.0;
        recipe.seed = 5;
        for (int k = 0; k < 20; ++k) {
            const double position = 5.0 + 2.8 * k + (k % 3 == 1 ? -0.9 : 0.0);
            const double height = 300.0 + 900.0 * ((k * 7) % 5);
            const double fwhm = 0.15 + 0.1 * (k % 4);
            recipe.peaks.push_back({position, height, fwhm, 0.2 + 0.15 * (k % 5), 0.5});
        }
        return test::MakePattern(recipe);
    }();
    return pattern;
}

void BM_FitCrowdedPattern(benchmark::State& state) {
    const PatternInput& pattern = CrowdedPattern();
    int fitted = 0;
    for (auto _ : state) {
        const PeakFitResult result = FitAllPeaks(pattern, PeakFitOptions{});
        fitted = 0;
        for (const FittedPeak& row : result.peaks) {
            fitted += row.status == PeakStatus::kFitted ? 1 : 0;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["points"] = static_cast<double>(pattern.twoTheta.size());
    state.counters["fitted"] = fitted;
}
BENCHMARK(BM_FitCrowdedPattern)->Unit(benchmark::kMillisecond);

}  // namespace
