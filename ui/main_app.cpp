#include "ui/main_app.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <QApplication>
#include <QIcon>
#include <QString>
#include <QTimer>

#include "platform/message_box.h"
#include "platform/program_environment.h"
#include "platform/program_resources.h"
#include "platform/scalable_icon_engine.h"
#include "resources/main_dialog_ids.h"
#include "ui/analysis_dialog.h"
#include "ui/main_dialog.h"
#include "ui/program_start.h"

namespace lemvo {

namespace {

// The program's icon for all its windows; none when the resources lack it.
void SetProgramIcon() {
    InitProgramResources();
    try {
        if (const IconResource* icon = ProgramResources().FindIcon("ICON_2")) {
            const QString path = QString::fromStdString(ProgramResourcePath(icon->fileName));
            // A drawing is shown by our own engine, so that the toolkit's
            // plugin for it is not looked for and loaded while the program
            // starts; any other image as the toolkit reads it.
            QApplication::setWindowIcon(path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)
                                            ? QIcon(new ScalableIconEngine(path))
                                            : QIcon(path));
        }
    } catch (const ResourceScriptError&) {
        // Without the resource script the main window cannot be made either;
        // the application reports that.
    }
}

}  // namespace

TMainApp::TMainApp(std::string name) : TApplication(std::move(name)) {
    SetProgramIcon();
}

void TMainApp::InitMainWindow() {
    MainWindow = new TMainDialog(nullptr, main_dialog_ids::kTemplateName);
    // What the program's start asked for is carried out once the main dialog
    // is on screen and the loop runs.
    if (std::optional<StartPlan> plan = TakeStartPlan()) {
        QTimer::singleShot(0, [this, plan = std::move(*plan)] { CarryOutStartPlan(plan); });
    }
}

void TMainApp::CarryOutStartPlan(const StartPlan& plan) {
    auto* dialog = dynamic_cast<TMainDialog*>(MainWindow);
    if (dialog == nullptr || dialog->HWindow == 0) {
        return;
    }
    if (!plan.message.empty()) {
        MessageBox(dialog->HWindow, plan.message, Name, MB_OK | MB_ICONASTERISK);
    }
    std::vector<std::string> files = plan.files;
    if (!plan.autosave.empty() && files.empty()) {
        const int answer = MessageBox(
            dialog->HWindow,
            "Lemvo did not close normally last time, and the pattern window held work that was "
            "not saved in a session. Restore it?",
            Name, MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES) {
            files = {plan.autosave};
        } else {
            std::error_code error;
            std::filesystem::remove(plan.autosave, error);
        }
    }
    if (!files.empty()) {
        SetStartFiles(files);
        RunAnalysisDialog(dialog);
    }
}

}  // namespace lemvo
