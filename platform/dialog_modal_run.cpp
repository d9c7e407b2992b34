// The modal run of a dialog: its own event loop until EndDialog, the close
// command or the window's end.
#include <QTimer>
#include <QWidget>

#include "platform/dialog.h"
#include "platform/dialog_impl.h"
#include "platform/program_environment.h"

namespace lemvo {

int TDialog::Execute() {
    const std::weak_ptr<void> guard = LifeGuard();
    // Shared with the dialog, so the result can still be read here after the dialog object is
    // gone.
    auto run = std::make_shared<ModalRun>();
    dialog_->run = run;
    dialog_->modal = true;
    const auto finish = [this, &guard] {
        if (!guard.expired()) {
            dialog_->run.reset();
            dialog_->modal = false;
        }
    };
    if (QWidget* widget = Widget()) {
        // Qt applies a changed modality only when a window is shown again, so a visible one is
        // hidden first.
        widget->hide();
        widget->setWindowModality(Qt::ApplicationModal);
    } else if (!Create()) {
        if (guard.expired()) {
            return -1;
        }
        finish();
        return -1;
    }
    // Creating or showing the window can already end the run or destroy the dialog, hence the
    // repeated checks before the loop starts.
    if (guard.expired()) {
        return run->ended ? run->result : -1;
    }
    if (Widget() == nullptr) {
        finish();
        return run->ended ? run->result : -1;
    }
    if (!run->ended) {
        Show(SW_SHOWNORMAL);
    }
    QEventLoop loop;
    run->loop = &loop;
    if (!run->ended) {
        QTimer::singleShot(0, &loop, [this, guard, run] {
            if (!guard.expired() && !run->ended) {
                CurrentEnvironment().ModalRunStarted(*this);
            }
        });
    }
    // A quit() before exec() has no effect, so a run that has already ended must skip the loop or
    // it would never return.
    if (!run->ended) {
        loop.exec(QEventLoop::DialogExec);
    }
    run->loop = nullptr;
    if (guard.expired()) {
        return run->result;
    }
    finish();
    DestroyNow();
    return run->result;
}

// The first result stands: after EndDialog(IDOK), a close command's IDCANCEL is ignored. A modal
// window is destroyed by Execute once its loop returns, not here.
void TDialog::EndDialog(int result) {
    if (dialog_->modal && dialog_->run) {
        ModalRun& run = *dialog_->run;
        if (!run.ended) {
            run.ended = true;
            run.result = result;
            if (run.loop != nullptr) {
                run.loop->quit();
            }
        }
        return;
    }
    TWindow::ShutDownWindow();
}

bool TDialog::IsModal() const {
    return dialog_->modal;
}

// Turns false as soon as EndDialog is called, while IsModal stays true until Execute cleans up.
bool TDialog::IsRunning() const {
    return dialog_->modal && dialog_->run && !dialog_->run->ended;
}

void TDialog::ShutDownWindow() {
    if (dialog_->modal && dialog_->run) {
        EndDialog(IDCANCEL);
        return;
    }
    TWindow::ShutDownWindow();
}

}  // namespace lemvo
