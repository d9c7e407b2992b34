// Reading measured patterns: a 5,000-point scan in the common formats, and a
// 10^6-point text file (its time and the memory the reader holds afterwards).
#include <benchmark/benchmark.h>

#include <string>

#include "pattern/pattern_reader.h"
#include "tests/pattern/pattern_samples.h"

namespace {

using lemvo::testing::Scan;

void ReadFrom(benchmark::State& state, const std::string& bytes, const std::string& name) {
    for (auto _ : state) {
        lemvo::Pattern pattern;
        std::string error;
        if (!lemvo::ReadPatternData(bytes, name, {}, pattern, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(pattern.y.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Read5000Text(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::TwoColumnText(Scan{2.0, 0.0116, 5000}, " "), "scan.xy");
}
BENCHMARK(BM_Read5000Text)->Unit(benchmark::kMillisecond);

void BM_Read5000Xrdml(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::XrdmlFile({Scan{2.0, 0.0116, 5000}}), "scan.xrdml");
}
BENCHMARK(BM_Read5000Xrdml)->Unit(benchmark::kMillisecond);

void BM_Read5000BrukerRaw(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::BrukerRawV3(Scan{2.0, 0.0116, 5000}), "scan.raw");
}
BENCHMARK(BM_Read5000BrukerRaw)->Unit(benchmark::kMillisecond);

void BM_Read5000TextGzip(benchmark::State& state) {
    ReadFrom(state,
             lemvo::testing::Gzip(lemvo::testing::TwoColumnText(Scan{2.0, 0.0116, 5000}, " ")),
             "scan.xy.gz");
}
BENCHMARK(BM_Read5000TextGzip)->Unit(benchmark::kMillisecond);

void BM_ReadMillionText(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::TwoColumnText(Scan{2.0, 0.0001, 1000000}, " "), "big.xy");
}
BENCHMARK(BM_ReadMillionText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
