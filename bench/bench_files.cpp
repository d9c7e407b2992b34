// The save of a peak set file through the atomic write: in an empty directory,
// and in one crowded with other files, which the search for stale temporary
// files of killed saves reads through on every save. And the locale-free
// number texts beside the C library's own.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/atomic_write.h"
#include "files/peak_file.h"
#include "model/number_text.h"

namespace {

class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lemvo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDirectory() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::string SampleText() {
    lemvo::PeakFieldTexts texts = {"6.22",  "12.46", "18.75", "25.08", "31.50", "38.00",
                                   "44.62", "51.38", "0.40",  "0.55",  "0.25",  "0.33",
                                   "0.62",  "0.36",  "0.22",  "0.55"};
    return lemvo::ComposePeakFileText(texts, 14.2f, 10.0f);
}

void BM_SavePeakFile(benchmark::State& state) {
    ScratchDirectory dir;
    for (int i = 0; i < state.range(0); ++i) {
        std::ofstream(dir.path() / ("other" + std::to_string(i) + ".pks")) << "x";
    }
    const std::string target = (dir.path() / "run1.pks").string();
    const std::string text = SampleText();
    for (auto _ : state) {
        const lemvo::WriteResult result = lemvo::WriteFileAtomically(target, text);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_SavePeakFile)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FormatFixed3(benchmark::State& state) {
    double value = 0.9962751;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lemvo::FormatFixed3(value));
        value += 1e-7;
    }
}
BENCHMARK(BM_FormatFixed3);

void BM_SnprintfFixed3(benchmark::State& state) {
    double value = 0.9962751;
    char buffer[64];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%.3f", value);
        benchmark::DoNotOptimize(std::string(buffer));
        value += 1e-7;
    }
}
BENCHMARK(BM_SnprintfFixed3);

}  // namespace
