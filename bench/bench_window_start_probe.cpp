// A toolkit plugin that ends a program once its first window has painted, so
// that bench_window_start.sh can time a program from its start to its first
// window without changing the program: both the window program and the
// minimal dialog load it the same way (QT_QPA_GENERIC_PLUGINS), so its own
// cost is in both.
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintQuits : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            done_ = true;
            // After this paint: every loop of the program ends with status 0.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

  private:
    bool done_ = false;
};

}  // namespace

class StartProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "bench_window_start_probe.json")

  public:
    QObject* create(const QString&, const QString&) override {
        auto* probe = new FirstPaintQuits;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

#include "bench_window_start_probe.moc"
