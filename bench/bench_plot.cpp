// The breadth-Q plot: DrawPlot recorded into a metafile, the clipboard
// picture (target width 640) played back as the SVG and PNG that other
// programs read from the clipboard, and the copy to the clipboard itself.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include "drawing/draw_plot.h"
#include "drawing/metafile.h"
#include "model/breadth_q_fit.h"
#include "platform/clipboard.h"
#include "platform/painter_surface.h"
#include "platform/picture_export.h"
#include "tests/model/worked_example.h"
#include "ui/copy_plot_to_clipboard.h"

namespace lemvo {
namespace {

// Fonts and painting need a GUI application: one on the offscreen platform
// for the whole run.
void EnsureApplication() {
    static int argc = 3;
    static char name[] = "bench_plot";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

void SetUpWorkedExample() {
    gDSpacingPair = test::kWorkedPair;
    gPeakSet = test::WorkedPeaksAllOrders();
    RecomputeFit();
}

Metafile RecordClipboardPicture() {
    SetUpWorkedExample();
    Metafile picture;
    RecordPlot(picture, 640);
    return picture;
}

void BM_DrawPlotToMetafile(benchmark::State& state) {
    SetUpWorkedExample();
    for (auto _ : state) {
        Metafile picture;
        DrawPlot(picture, 640);
        benchmark::DoNotOptimize(picture.Records().data());
    }
}
BENCHMARK(BM_DrawPlotToMetafile);

void BM_ReplayClipboardPictureToImage(benchmark::State& state) {
    EnsureApplication();
    const Metafile picture = RecordClipboardPicture();
    QImage image(picture.FrameWidth(), picture.FrameHeight(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        ReplayOnPainter(picture, painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReplayClipboardPictureToImage)->Unit(benchmark::kMicrosecond);

void BM_ReplayClipboardPictureToSvg(benchmark::State& state) {
    EnsureApplication();
    const Metafile picture = RecordClipboardPicture();
    for (auto _ : state) {
        const QByteArray svg = RenderPicture(picture, PictureFormat::kSvg);
        benchmark::DoNotOptimize(svg.constData());
    }
}
BENCHMARK(BM_ReplayClipboardPictureToSvg)->Unit(benchmark::kMicrosecond);

void BM_ReplayClipboardPictureToPng(benchmark::State& state) {
    EnsureApplication();
    const Metafile picture = RecordClipboardPicture();
    for (auto _ : state) {
        const QByteArray png = RenderPicture(picture, PictureFormat::kPng);
        benchmark::DoNotOptimize(png.constData());
    }
}
BENCHMARK(BM_ReplayClipboardPictureToPng)->Unit(benchmark::kMicrosecond);

// The PNG encoder on the plot as the export (500 wide) and the clipboard (640)
// render it, per zlib level (the writer's quality (100 - q) * 9 / 91): the
// time and, as "bytes", the size of the file, for choosing the level.
void BM_EncodePlotPng(benchmark::State& state) {
    EnsureApplication();
    SetUpWorkedExample();
    Metafile picture;
    RecordPlot(picture, static_cast<int>(state.range(0)));
    QImage image(picture.FrameWidth(), picture.FrameHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        ReplayOnPainter(picture, painter);
    }
    const int level = static_cast<int>(state.range(1));
    const int quality = 100 - (level * 91 + 8) / 9;  // the smallest q of that level
    QByteArray bytes;
    for (auto _ : state) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", quality);
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_EncodePlotPng)
    ->ArgNames({"width", "level"})
    ->ArgsProduct({{500, 640}, {1, 2, 3, 4, 5, 6, 9}})
    ->Unit(benchmark::kMicrosecond);

// The click on "Copy to clipboard": recording the plot and the four clipboard
// steps, up to the point where other programs may ask for the picture.
void BM_CopyPlotToClipboard(benchmark::State& state) {
    EnsureApplication();
    SetUpWorkedExample();
    for (auto _ : state) {
        CopyPlotToClipboard();
        benchmark::DoNotOptimize(ClipboardPicture());
    }
    ResetClipboard();
}
BENCHMARK(BM_CopyPlotToClipboard)->Unit(benchmark::kMicrosecond);

// The same click followed by a paste of each format another program reads.
void BM_CopyPlotToClipboardAndPaste(benchmark::State& state) {
    EnsureApplication();
    SetUpWorkedExample();
    for (auto _ : state) {
        CopyPlotToClipboard();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const QByteArray svg = data->data("image/svg+xml");
        const QByteArray png = data->data("image/png");
        benchmark::DoNotOptimize(svg.constData());
        benchmark::DoNotOptimize(png.constData());
    }
    ResetClipboard();
}
BENCHMARK(BM_CopyPlotToClipboardAndPaste)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lemvo
