/*
 * Answers the program's prompts from scripts a test has set, and hands each kind without a script
 * on to a Qt environment. The state sits in the one object that TestEnvironment returns; the free
 * functions below read or change its fields, so a script stays in force until it is replaced or
 * cleared. Message box answers and modal scripts are queues that shrink with use, while a file
 * name function answers as often as it is asked. Modal scripts run from inside the dialog's own
 * run, so they must be queued before the dialog opens.
 */
#include "tests/support/scripted_environment.h"

#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>
#include <QtGlobal>

#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/qt_environment.h"

namespace lemvo {

namespace {

// How long a scripted modal run waits for its dialog to become the active
// window before the script runs anyway.
constexpr int kActivationWaitMs = 2000;

}  // namespace

int ScriptedEnvironment::AskMessageBox(HWND owner, std::string_view text, std::string_view caption,
                                       UINT type, std::string_view detail) {
    if (messageBoxes == nullptr) {
        return QtEnvironment().AskMessageBox(owner, text, caption, type, detail);
    }
    // Recorded before an answer is looked for, so a box counts as shown even when no answer was
    // queued. The views are copied into strings, because the record outlives the call.
    messageBoxes->shown.push_back(MessageBoxScript::Shown{std::string(text), std::string(caption),
                                                          type, owner, std::string(detail)});
    if (messageBoxes->answers.empty()) {
        return DefaultMessageBoxAnswer(type);
    }
    const int answer = messageBoxes->answers.front();
    messageBoxes->answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedEnvironment::AskSaveAsName(QWidget* parent,
                                                              const std::string& proposed) {
    if (!saveAs) {
        return QtEnvironment().AskSaveAsName(parent, proposed);
    }
    return saveAs(proposed);
}

std::optional<std::string> ScriptedEnvironment::AskPictureFileName(QWidget* parent,
                                                                   const std::string& proposed) {
    if (!savePicture) {
        return QtEnvironment().AskPictureFileName(parent, proposed);
    }
    return savePicture(proposed);
}

std::optional<std::string> ScriptedEnvironment::AskReportFileName(QWidget* parent,
                                                                  const std::string& proposed) {
    if (!saveReport) {
        return QtEnvironment().AskReportFileName(parent, proposed);
    }
    return saveReport(proposed);
}

std::optional<std::string> ScriptedEnvironment::AskOpenFileName(QWidget* parent,
                                                                const std::string& caption,
                                                                const std::string& filter) {
    if (!openFile) {
        return QtEnvironment().AskOpenFileName(parent, caption, filter);
    }
    // The script gets the caption in place of a proposed path, since this prompt has none; parent
    // and filter play no part in the answer.
    return openFile(caption);
}

void ScriptedEnvironment::ModalRunStarted(TDialog& dialog) {
    if (modalRuns.empty()) {
        return;
    }
    // Taken off the queue before it runs: a script that opens a further dialog makes that nested
    // run take the next entry, not this one again.
    const std::function<void(TDialog&)> script = std::move(modalRuns.front());
    modalRuns.pop_front();
    const std::weak_ptr<void> guard = dialog.LifeGuard();
    // Let the dialog become the active window, as it would for a user.
    QElapsedTimer waited;
    waited.start();
    // The guard comes first in the condition because processing events can destroy the dialog,
    // after which `dialog` must not be touched.
    while (!guard.expired() && dialog.IsRunning() && dialog.Widget() != nullptr &&
           !dialog.Widget()->isActiveWindow() && waited.elapsed() < kActivationWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A dialog that closed while waiting drops its script unrun; it has already left the queue.
    if (guard.expired() || !dialog.IsRunning()) {
        return;
    }
    script(dialog);
    // The script may have destroyed the dialog, so the guard is asked before IsRunning.
    if (!guard.expired() && dialog.IsRunning()) {
        qWarning("A modal script returned without ending its dialog; it ends with IDCANCEL.");
        dialog.EndDialog(IDCANCEL);
    }
}

const ResourceScript& ScriptedEnvironment::Resources() {
    return resources != nullptr ? *resources : QtEnvironment().Resources();
}

ScriptedEnvironment& TestEnvironment() {
    static ScriptedEnvironment environment;
    // Repeated at each call, not just at the first, while the static object is built once.
    InstallEnvironment(&environment);
    return environment;
}

void SetMessageBoxScript(MessageBoxScript* script) {
    TestEnvironment().messageBoxes = script;
}

void SetSaveAsScript(FileNameScript script) {
    TestEnvironment().saveAs = std::move(script);
}

void SetSavePictureScript(FileNameScript script) {
    TestEnvironment().savePicture = std::move(script);
}

void SetSaveReportScript(FileNameScript script) {
    TestEnvironment().saveReport = std::move(script);
}

void SetOpenFileScript(FileNameScript script) {
    TestEnvironment().openFile = std::move(script);
}

void PushModalScript(std::function<void(TDialog&)> script) {
    TestEnvironment().modalRuns.push_back(std::move(script));
}

void ClearModalScripts() {
    TestEnvironment().modalRuns.clear();
}

int PendingModalScripts() {
    return static_cast<int>(TestEnvironment().modalRuns.size());
}

void ReplaceProgramResources(const ResourceScript* script) {
    TestEnvironment().resources = script;
}

}  // namespace lemvo
