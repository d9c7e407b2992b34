// The pattern window's diffractogram: a repaint of a 50,000-point pattern with
// the fitted orders, drawn at most a few strokes per pixel column (goal: well
// under a frame, < 5 ms), whole and zoomed in. A repaint plays back the
// recorded picture; after the view changes the picture is recorded anew
// (BM_RedrawPattern50000: recording and playback).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <cmath>

#include "drawing/metafile.h"
#include "pattern/pattern.h"
#include "platform/painter_surface.h"
#include "profile/basal_peaks.h"
#include "ui/pattern_plot.h"

namespace lemvo {
namespace {

QApplication& EnsureApplication() {
    static int argc = 3;
    static char name[] = "bench_pattern_window";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// 50,000 points from 2 to 60 °2θ: eight basal peaks on a sloping background,
// with a deterministic ripple for noise.
Pattern LargePattern() {
    Pattern p;
    p.file = "large.xy";
    p.radiation = CopperRadiation();
    const std::array<double, 8> positions{6.29, 9.93, 16.25, 19.94, 26.35, 32.85, 36.66, 43.34};
    const int n = 50000;
    for (int i = 0; i < n; ++i) {
        const double x = 2.0 + 58.0 * i / (n - 1);
        double y = 400 - 4 * x + 900 * std::exp(-(x - 2) / 2.5);
        for (const double c : positions) {
            const double u = (x - c) / 0.5;
            y += 2000 * (0.5 / (1 + 4 * u * u) + 0.5 * std::exp(-4 * std::log(2.0) * u * u));
        }
        p.x.push_back(x);
        p.y.push_back(y + 20 * std::sin(i * 0.7));
    }
    return p;
}

struct Scene {
    Pattern pattern = LargePattern();
    PerOrder<FittedPeak> peaks{};
    PerOrder<bool> used{};
    PatternPlot plot;

    Scene() {
        PatternInput input;
        input.twoTheta = pattern.x;
        input.counts = pattern.y;
        const PeakFitResult result =
            FitBasalPeaks(input, 17.0, 10.0, {1, 2, 3, 4, 5, 6, 7, 8}, PeakFitOptions{});
        for (const FittedPeak& peak : result.peaks) {
            peaks[Order(peak.order)] = peak;
        }
        used.fill(true);
        plot.resize(1000, 500);
        plot.SetPattern(&pattern);
        plot.SetPeaks(&peaks, &used);
        plot.SetComponents(17.0, 10.0);
    }
};

void BM_RepaintPattern50000(benchmark::State& state) {
    EnsureApplication();
    static Scene scene;
    QImage image(1000, 500, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        scene.plot.Render(painter, image.width(), image.height());
    }
}
BENCHMARK(BM_RepaintPattern50000)->Unit(benchmark::kMillisecond);

void BM_RepaintPattern50000Log(benchmark::State& state) {
    EnsureApplication();
    static Scene scene;
    scene.plot.SetScale(IntensityScale::kLog);
    QImage image(1000, 500, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        scene.plot.Render(painter, image.width(), image.height());
    }
}
BENCHMARK(BM_RepaintPattern50000Log)->Unit(benchmark::kMillisecond);

void BM_RedrawPattern50000(benchmark::State& state) {
    EnsureApplication();
    static Scene scene;
    QImage image(1000, 500, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        ReplayOnPainter(scene.plot.Picture(image.width(), image.height()), painter);
    }
}
BENCHMARK(BM_RedrawPattern50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lemvo
