#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>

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

}  // namespace lemvo
