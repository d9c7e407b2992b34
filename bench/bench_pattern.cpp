// Reading measured patterns: a 5,000-point scan in the common formats, a
// 10,000-point scan in every format against the plain text reader on
// the same points, a 10^6-point text file (its time and the memory the reader
// holds afterwards), an XRDML file of many scans of which one is kept, and
// files read from disk by name (a small one, where opening it is much of the
// work, and 10,000 points held or streamed).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "pattern/pattern_reader.h"
#include "tests/pattern/archive_samples.h"

namespace {

// The heap this process holds and the most it held, counted at every new and
// delete (the readers' libraries allocate through them as well).
std::atomic<std::size_t> gHeldBytes{0};
std::atomic<std::size_t> gPeakBytes{0};

void* CountedAllocation(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    const std::size_t held = gHeldBytes += malloc_usable_size(block);
    std::size_t peak = gPeakBytes.load();
    while (held > peak && !gPeakBytes.compare_exchange_weak(peak, held)) {
    }
    return block;
}

void CountedRelease(void* block) {
    if (block == nullptr)
        return;
    gHeldBytes -= malloc_usable_size(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size) {
    return CountedAllocation(size);
}
void operator delete(void* block) noexcept {
    CountedRelease(block);
}
void operator delete[](void* block) noexcept {
    CountedRelease(block);
}
void operator delete(void* block, std::size_t) noexcept {
    CountedRelease(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    CountedRelease(block);
}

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

// 10,000 points in every format, the plain text reader on the same points first.
const Scan kTenThousand{2.0, 0.0058, 10000};

void BM_Read10000Text(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::TwoColumnText(kTenThousand, " "), "scan.xy");
}
BENCHMARK(BM_Read10000Text)->Unit(benchmark::kMillisecond);

void BM_Read10000Xrdml1(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::XrdmlFile({kTenThousand}), "scan.xrdml");
}
BENCHMARK(BM_Read10000Xrdml1)->Unit(benchmark::kMillisecond);

void BM_Read10000Xrdml2Listed(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::Xrdml2File({{kTenThousand, "Gonio", "counts", true}}),
             "scan.xrdml");
}
BENCHMARK(BM_Read10000Xrdml2Listed)->Unit(benchmark::kMillisecond);

void BM_Read10000Brml(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::BrmlFile({{kTenThousand}}), "scan.brml");
}
BENCHMARK(BM_Read10000Brml)->Unit(benchmark::kMillisecond);

void BM_Read10000Rasx(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::RasxFile({{kTenThousand}}), "scan.rasx");
}
BENCHMARK(BM_Read10000Rasx)->Unit(benchmark::kMillisecond);

void BM_Read10000Ras(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::RasFile({{kTenThousand}}), "scan.ras");
}
BENCHMARK(BM_Read10000Ras)->Unit(benchmark::kMillisecond);

void BM_Read10000Xrdml2(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::Xrdml2File({{kTenThousand}}), "scan.xrdml");
}
BENCHMARK(BM_Read10000Xrdml2)->Unit(benchmark::kMillisecond);

void BM_Read10000BrukerRawV1(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::BrukerRawV1(kTenThousand), "scan.raw");
}
BENCHMARK(BM_Read10000BrukerRawV1)->Unit(benchmark::kMillisecond);

void BM_Read10000BrukerRawV2(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::BrukerRawV2(kTenThousand), "scan.raw");
}
BENCHMARK(BM_Read10000BrukerRawV2)->Unit(benchmark::kMillisecond);

void BM_Read10000BrukerRawV3(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::BrukerRawV3(kTenThousand), "scan.raw");
}
BENCHMARK(BM_Read10000BrukerRawV3)->Unit(benchmark::kMillisecond);

void BM_Read10000BrukerRaw4(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::BrukerRaw4({{kTenThousand}}), "scan.raw");
}
BENCHMARK(BM_Read10000BrukerRaw4)->Unit(benchmark::kMillisecond);

void BM_Read10000Uxd(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::UxdFile(kTenThousand), "scan.uxd");
}
BENCHMARK(BM_Read10000Uxd)->Unit(benchmark::kMillisecond);

// Philips RD stores 16-bit square roots: the counts of the last points wrap,
// which changes nothing of the reading's work.
void BM_Read10000PhilipsRd(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::PhilipsRd(kTenThousand), "scan.rd");
}
BENCHMARK(BM_Read10000PhilipsRd)->Unit(benchmark::kMillisecond);

void BM_Read10000Udf(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::UdfFile(kTenThousand), "scan.udf");
}
BENCHMARK(BM_Read10000Udf)->Unit(benchmark::kMillisecond);

void BM_Read10000RigakuDat(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::RigakuFile({kTenThousand}), "scan.dat");
}
BENCHMARK(BM_Read10000RigakuDat)->Unit(benchmark::kMillisecond);

void BM_Read10000Cpi(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::CpiFile(kTenThousand), "scan.cpi");
}
BENCHMARK(BM_Read10000Cpi)->Unit(benchmark::kMillisecond);

void BM_Read10000Csv(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::TwoColumnText(kTenThousand, ",", "2theta,counts\n"),
             "scan.csv");
}
BENCHMARK(BM_Read10000Csv)->Unit(benchmark::kMillisecond);

// A BRML of a million rows of four columns (some 9 MB packed): the time to open
// it, and the heap its reading takes at its peak beside the file's bytes (the
// kept points alone are 16 MB).
void BM_ReadLargeBrml(benchmark::State& state) {
    const std::string bytes = lemvo::testing::BrmlFile({{Scan{2.0, 0.0001, 1000000}}});
    double peak = 0;
    for (auto _ : state) {
        const std::size_t before = gHeldBytes.load();
        gPeakBytes = before;
        lemvo::Pattern pattern;
        std::string error;
        if (!lemvo::ReadPatternData(bytes, "large.brml", {}, pattern, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        peak = static_cast<double>(gPeakBytes.load() - before);
        benchmark::DoNotOptimize(pattern.y.data());
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["peak_heap_MB_beside_file"] = peak / 1e6;
}
BENCHMARK(BM_ReadLargeBrml)->Unit(benchmark::kMillisecond)->Iterations(3);

// An XRDML file of many 20-point scans, the first one read: the heap the reading
// takes at its peak beside the file's bytes, which only the kept scan adds to.
void ManyScansMemory(benchmark::State& state, bool packed) {
    const auto scans = static_cast<std::size_t>(state.range(0));
    const Scan scan{2.0, 0.02, 10};
    const std::string one = lemvo::testing::XrdmlScan(scan);
    std::string bytes = lemvo::testing::XrdmlFile({scan});
    const std::size_t end = bytes.rfind(" </xrdMeasurement>");
    std::string more;
    more.reserve(one.size() * (scans - 1));
    for (std::size_t i = 1; i < scans; ++i) {
        more += one;
    }
    bytes.insert(end, more);
    more.clear();
    more.shrink_to_fit();
    const std::size_t unpacked = bytes.size();
    if (packed) {
        bytes = lemvo::testing::Gzip(bytes);
    }
    double peak = 0;
    for (auto _ : state) {
        const std::size_t before = gHeldBytes.load();
        gPeakBytes = before;
        lemvo::Pattern pattern;
        std::string error;
        if (!lemvo::ReadPatternData(bytes, packed ? "many.xrdml.gz" : "many.xrdml", {}, pattern,
                                    error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        peak = static_cast<double>(gPeakBytes.load() - before);
        benchmark::DoNotOptimize(pattern.y.data());
    }
    state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["unpacked_MiB"] = static_cast<double>(unpacked) / (1 << 20);
    state.counters["peak_heap_MiB_beside_file"] = peak / (1 << 20);
}

void BM_XrdmlManyScansMemory(benchmark::State& state) {
    ManyScansMemory(state, false);
}
BENCHMARK(BM_XrdmlManyScansMemory)->Arg(635120)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same file packed with gzip, as users keep it: its unpacked text is never
// held either.
void BM_XrdmlManyScansGzipMemory(benchmark::State& state) {
    ManyScansMemory(state, true);
}
BENCHMARK(BM_XrdmlManyScansGzipMemory)->Arg(635120)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadMillionText(benchmark::State& state) {
    ReadFrom(state, lemvo::testing::TwoColumnText(Scan{2.0, 0.0001, 1000000}, " "), "big.xy");
}
BENCHMARK(BM_ReadMillionText)->Unit(benchmark::kMillisecond)->Iterations(3);

// The memory a text pattern's reading takes at its peak, per point, beside the
// file's bytes (which the caller holds): what bounds the largest pattern a
// window open all day can read.
void BM_TextMemoryPerPoint(benchmark::State& state) {
    const auto points = static_cast<int>(state.range(0));
    const std::string bytes = lemvo::testing::TwoColumnText(Scan{2.0, 0.0001, points}, " ");
    double perPoint = 0.0;
    double keptPerPoint = 0.0;
    for (auto _ : state) {
        const std::size_t before = gHeldBytes.load();
        gPeakBytes = before;
        lemvo::Pattern pattern;
        std::string error;
        if (!lemvo::ReadPatternData(bytes, "big.xy", {}, pattern, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        perPoint = static_cast<double>(gPeakBytes.load() - before) / points;
        keptPerPoint = static_cast<double>(gHeldBytes.load() - before) / points;
        benchmark::DoNotOptimize(pattern.y.data());
    }
    state.counters["peak_bytes_per_point"] = perPoint;
    state.counters["kept_bytes_per_point"] = keptPerPoint;
}
BENCHMARK(BM_TextMemoryPerPoint)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// What a failed read of a damaged file leaves held: a window that reads many
// such files all day must not grow. The text readers refuse before the column
// reader runs; the RAW reader checks every count against the file's size before
// it keeps anything (the older reader library held about 520 kB of every cut
// 50,000-point scan).
void BM_DamagedReadsHold(benchmark::State& state) {
    Scan scan;
    scan.count = 50000;
    std::string cutRaw = lemvo::testing::BrukerRawV3(scan);
    cutRaw.resize(cutRaw.size() - 10);
    const std::string hugeText = lemvo::testing::TwoColumnText(scan, " ") + "1e400 3\n";
    const bool raw = state.range(0) == 0;
    const std::string& bytes = raw ? cutRaw : hugeText;
    constexpr int kReads = 20;
    double held = 0.0;
    for (auto _ : state) {
        const std::size_t before = gHeldBytes.load();
        for (int i = 0; i < kReads; ++i) {
            lemvo::Pattern pattern;
            std::string error;
            if (lemvo::ReadPatternData(bytes, raw ? "cut.raw" : "huge.xy", {}, pattern, error)) {
                state.SkipWithError("the damaged file was read");
                return;
            }
        }
        held = static_cast<double>(gHeldBytes.load() - before) / kReads;
    }
    state.SetLabel(raw ? "cut RAW v3" : "text with 1e400");
    state.counters["held_bytes_per_failed_read"] = held;
}
BENCHMARK(BM_DamagedReadsHold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A pattern file read by its name: the checks of the file before its first
// byte is read, and the reading in pieces, on top of the format's own work.
void ReadFromDisk(benchmark::State& state, const std::string& bytes, const std::string& suffix) {
    std::string path = "/tmp/lemvo-bench-XXXXXX" + suffix;
    const int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    ::close(fd);
    std::ofstream(path, std::ios::binary) << bytes;
    for (auto _ : state) {
        lemvo::Pattern pattern;
        std::string error;
        if (!lemvo::ReadPatternFile(path, {}, pattern, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(pattern.y.data());
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ReadFileSmallText(benchmark::State& state) {
    ReadFromDisk(state, lemvo::testing::TwoColumnText(Scan{2.0, 0.02, 20}, " "), ".xy");
}
BENCHMARK(BM_ReadFileSmallText)->Unit(benchmark::kMicrosecond);

void BM_ReadFile10000Text(benchmark::State& state) {
    ReadFromDisk(state, lemvo::testing::TwoColumnText(kTenThousand, " "), ".xy");
}
BENCHMARK(BM_ReadFile10000Text)->Unit(benchmark::kMillisecond);

void BM_ReadFile10000Xrdml(benchmark::State& state) {
    ReadFromDisk(state, lemvo::testing::XrdmlFile({kTenThousand}), ".xrdml");
}
BENCHMARK(BM_ReadFile10000Xrdml)->Unit(benchmark::kMillisecond);

}  // namespace
