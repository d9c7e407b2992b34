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

PatternFitWorker::PatternFitWorker(QWidget* window) : QObject(window), window_(window) {
    poll_ = new QTimer(this);
    poll_->setInterval(kProgressPollMs);
    connect(poll_, &QTimer::timeout, this, [this] { ShowProgress(); });
}

PatternFitWorker::~PatternFitWorker() {
    if (thread_) {
        progress_->Cancel();
        thread_->wait();
    }
}

void PatternFitWorker::Start(const QString& label, std::function<void(WorkProgress&)> work,
                             std::function<void(bool finished)> done) {
    progress_ = std::make_shared<WorkProgress>();
    done_ = std::move(done);
    label_ = label;
    elapsedMs_ = 0;
    thread_.reset(
        QThread::create([work = std::move(work), progress = progress_] { work(*progress); }));
    // Delivered on the GUI thread, after the work's last write.
    connect(thread_.get(), &QThread::finished, this, &PatternFitWorker::Finish,
            Qt::QueuedConnection);
    poll_->start();
    thread_->start();
}

void PatternFitWorker::Cancel() {
    if (progress_) {
        progress_->Cancel();
    }
}

void PatternFitWorker::ShowProgress() {
    elapsedMs_ += kProgressPollMs;
    if (dialog_ == nullptr && elapsedMs_ >= kDialogDelayMs) {
        dialog_ = new QProgressDialog(label_, QStringLiteral("Cancel"), 0, 0, window_);
        dialog_->setWindowTitle(QStringLiteral("Working"));
        dialog_->setAccessibleName(label_);
        // Not modal: the window stays usable, and what the user does there
        // while the work runs is queued by the window and done after it.
        dialog_->setWindowModality(Qt::NonModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumDuration(0);
        const std::shared_ptr<WorkProgress> progress = progress_;
        connect(dialog_, &QProgressDialog::canceled, this, [progress] { progress->Cancel(); });
        dialog_->show();
    }
    if (dialog_ != nullptr && progress_ && progress_->Total() > 0) {
        dialog_->setMaximum(static_cast<int>(progress_->Total()));
        dialog_->setValue(static_cast<int>(progress_->Done()));
    }
}

void PatternFitWorker::Finish() {
    if (!thread_) {
        return;
    }
    thread_->wait();
    thread_.reset();
    poll_->stop();
    if (dialog_ != nullptr) {
        // Closing a progress dialog counts as Cancel: the answer is taken first.
        QObject::disconnect(dialog_, &QProgressDialog::canceled, nullptr, nullptr);
        dialog_->close();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    const bool finished = !progress_->Cancelled();
    // `done` may start the next work at once.
    std::function<void(bool)> done = std::move(done_);
    done_ = nullptr;
    if (done) {
        done(finished);
    }
}

}  // namespace lemvo
