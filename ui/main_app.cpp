#include "ui/main_app.h"

#include <utility>

#include <QApplication>
#include <QIcon>
#include <QString>

#include "platform/program_resources.h"
#include "resources/main_dialog_ids.h"
#include "ui/main_dialog.h"

namespace lemvo {

namespace {

// The program's icon for all its windows; none when the resources lack it.
void SetProgramIcon() {
    InitProgramResources();
    try {
        if (const IconResource* icon = ProgramResources().FindIcon("ICON_2")) {
            QApplication::setWindowIcon(
                QIcon(QString::fromStdString(ProgramResourcePath(icon->fileName))));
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
}

}  // namespace lemvo
