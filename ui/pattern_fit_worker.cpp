#include "ui/pattern_fit_worker.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <memory>

namespace lemvo {

namespace {

// A fit that ends within this long shows no dialog, so quick ones never
// flash one.
constexpr int kDialogDelayMs = 300;
constexpr int kProgressPollMs = 50;

}  // namespace

bool RunOffGuiThread(QWidget* parent, const QString& label,
                     const std::function<void(WorkProgress&)>& work) {
    WorkProgress progress;
    std::unique_ptr<QThread> thread(QThread::create([&] { work(progress); }));
    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setWindowTitle(QStringLiteral("Working"));
    dialog.setAccessibleName(label);
    dialog.setMinimumDuration(kDialogDelayMs);
    // Not modal: the window stays usable, and what the user does there while
    // the work runs is queued by the window and done after it.
    dialog.setWindowModality(Qt::NonModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { progress.Cancel(); });

    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        const std::size_t total = progress.Total();
        if (total > 0) {
            dialog.setMaximum(static_cast<int>(total));
            dialog.setValue(static_cast<int>(progress.Done()));
        }
    });
    poll.start(kProgressPollMs);
    thread->start();
    if (!thread->isFinished()) {
        loop.exec();
    }
    thread->wait();
    poll.stop();
    const bool finished = !progress.Cancelled();
    // Closing a progress dialog counts as Cancel: the answer is taken first.
    QObject::disconnect(&dialog, &QProgressDialog::canceled, nullptr, nullptr);
    dialog.close();
    return finished;
}

}  // namespace lemvo
