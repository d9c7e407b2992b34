// The details view follows every recompute of the analysis dialog, so its
// refresh (statistics, table, fit view) runs on each Update! and each order
// switched: it must stay far below what a user notices (goal: < 5 ms). The
// refinement surface view is computed on demand only; its grid is measured in
// bench_statistics.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/peak_set.h"
#include "ui/details_window.h"
#include "ui/fit_notice.h"

namespace lemvo {
namespace {

QApplication& EnsureApplication() {
    static int argc = 3;
    static char name[] = "bench_details_window";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void BM_DetailsRefresh(benchmark::State& state) {
    EnsureApplication();
    constexpr float kPositions[] = {6.22f, 12.46f, 18.75f, 25.08f, 31.50f, 38.00f, 44.62f, 51.38f};
    constexpr float kBreadths[] = {0.40f, 0.55f, 0.25f, 0.33f, 0.62f, 0.36f, 0.22f, 0.55f};
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    for (int l = 1; l <= kOrderCount; ++l) {
        gPeakSet.position[Order(l)] = kPositions[l - 1];
        gPeakSet.breadth[Order(l)] = kBreadths[l - 1];
        gPeakSet.selected[Order(l)] = 1;
    }
    RecomputeFit();
    TDetailsWindow window;
    window.show();
    // Order 8 switched off and on in turn, so every text changes.
    for (auto _ : state) {
        gPeakSet.selected[Order(8)] = gPeakSet.selected[Order(8)] == 1 ? 0 : 1;
        RecomputeFit();
        NotifyFitRecomputed();
        QApplication::processEvents();  // the fit view's repaint
        benchmark::DoNotOptimize(window.Details().statistics.R);
    }
}
BENCHMARK(BM_DetailsRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lemvo
