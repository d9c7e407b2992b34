#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

class QProgressDialog;
class QThread;
class QTimer;
class QWidget;

namespace lemvo {

// What a piece of work off the GUI thread shares with the window: how far it
// is, and whether the user asked it to stop. The work reads Cancelled() at
// its own safe points.
class WorkProgress {
  public:
    void Report(std::size_t done, std::size_t total) {
        done_ = done;
        total_ = total;
    }
    bool Cancelled() const { return cancelled_; }
    void Cancel() { cancelled_ = true; }
    std::size_t Done() const { return done_; }
    std::size_t Total() const { return total_; }

  private:
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> cancelled_{false};
};

// Runs `work` on a thread of its own while the caller waits in a local event
// loop, so the window keeps painting and taking input (which the window
// queues) instead of freezing. A progress dialog with Cancel appears when the
// work takes longer than a moment. `work` must touch only data that nothing
// on the GUI thread changes meanwhile (copies made before). True when the work
// ran to its end, false when the user cancelled it.
bool RunOffGuiThread(QWidget* parent, const QString& label,
                     const std::function<void(WorkProgress&)>& work);

// Runs the pattern window's reads and fits, one at a time, on a thread of its
// own and hands each end back on the GUI thread: the window starts a piece of
// work and returns to the event loop, and carries on in `done`, so no call of
// the window waits for a read or a fit and nothing runs inside another. A
// progress dialog with Cancel (not modal) appears when the work takes longer
// than a moment.
class PatternFitWorker : public QObject {
    Q_OBJECT

  public:
    // The progress dialog belongs to `window`.
    explicit PatternFitWorker(QWidget* window);
    // Work still under way is cancelled and waited for; its `done` never runs.
    ~PatternFitWorker() override;

    // Starts `work` off the GUI thread, while no other work runs. `work` must
    // own or share everything it touches (copies made before); `done(finished)`
    // runs on the GUI thread once it is over, `finished` false when cancelled.
    void Start(const QString& label, std::function<void(WorkProgress&)> work,
               std::function<void(bool finished)> done);
    bool Busy() const { return thread_ != nullptr; }
    // Asks the work under way to stop at its next safe point.
    void Cancel();

  private:
    void Finish();
    void ShowProgress();

    QWidget* window_;
    std::unique_ptr<QThread> thread_;
    std::shared_ptr<WorkProgress> progress_;
    std::function<void(bool)> done_;
    QString label_;
    QProgressDialog* dialog_ = nullptr;
    QTimer* poll_ = nullptr;
    int elapsedMs_ = 0;
};

}  // namespace lemvo
