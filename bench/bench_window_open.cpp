// Opening a pattern in the pattern window, the whole way a user waits: from
// the call to the first paint of the diffractogram (goal: 100 ms for 50,000
// points, 300 ms for 500,000) and to the fitted orders. Patterns are read and
// fitted off the GUI thread, so the first paint comes as soon as the pattern
// is read, before the fit. The pattern is the sample's eight orders
// written by bench_profile_write's generator.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_profile_sample.h"
#include "profile/basal_peaks.h"
#include "ui/pattern_plot.h"
#include "ui/pattern_window.h"

namespace lemvo {
namespace {

QApplication& EnsureApplication() {
    static int argc = 3;
    static char name[] = "bench_window_open";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The sample at `points` points as two-column text in the temporary folder.
const std::string& SampleFile(std::size_t points) {
    static std::map<std::size_t, std::string> written;
    auto found = written.find(points);
    if (found == written.end()) {
        const PatternInput pattern = bench::MakeSampleAtPoints(points);
        const std::string path = "/tmp/bench_window_open_" + std::to_string(points) + ".xy";
        std::FILE* out = std::fopen(path.c_str(), "w");
        for (std::size_t i = 0; i < pattern.twoTheta.size(); ++i) {
            std::fprintf(out, "%.9g %.0f\n", pattern.twoTheta[i], pattern.counts[i]);
        }
        std::fclose(out);
        found = written.emplace(points, path).first;
    }
    return found->second;
}

// Notes the time of the plot's first paint that shows a pattern.
class FirstPaint : public QObject {
  public:
    FirstPaint(TPatternWindow& window, QElapsedTimer& clock) : window_(window), clock_(clock) {}
    qint64 at = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && at < 0 && !window_.CurrentPattern().x.empty()) {
            at = clock_.nsecsElapsed();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    TPatternWindow& window_;
    QElapsedTimer& clock_;
};

void BM_OpenPattern(benchmark::State& state) {
    EnsureApplication();
    const std::string& path = SampleFile(static_cast<std::size_t>(state.range(0)));
    double firstPaint = 0.0;
    double fitted = 0.0;
    int orders = 0;
    for (auto _ : state) {
        TPatternWindow window(nullptr);
        window.resize(900, 700);
        window.show();
        for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == QStringLiteral("D1 in Å")) {
                edit->setText(QStringLiteral("17"));
            } else if (edit->accessibleName() == QStringLiteral("D2 in Å")) {
                edit->setText(QStringLiteral("10"));
            }
        }
        QApplication::processEvents();
        QElapsedTimer clock;
        FirstPaint paint(window, clock);
        window.Plot()->installEventFilter(&paint);
        qint64 settledAt = -1;
        const QMetaObject::Connection settled = QObject::connect(
            &window, &TPatternWindow::settled, [&] { settledAt = clock.nsecsElapsed(); });
        clock.start();
        window.OpenPattern(path);
        // The read and the fit run off the GUI thread; the loop paints meanwhile.
        while ((paint.at < 0 || settledAt < 0) && clock.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        QObject::disconnect(settled);
        fitted = static_cast<double>(settledAt);
        firstPaint = static_cast<double>(paint.at);
        orders = 0;
        for (const FittedPeak& row : window.Peaks()) {
            orders += row.status == PeakStatus::kFitted ? 1 : 0;
        }
        window.Plot()->removeEventFilter(&paint);
    }
    state.counters["first_paint_ms"] = firstPaint / 1e6;
    state.counters["fitted_ms"] = fitted / 1e6;
    state.counters["fitted"] = orders;
}
BENCHMARK(BM_OpenPattern)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace lemvo
