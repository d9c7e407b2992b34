#include "platform/application.h"

#include <algorithm>
#include <clocale>
#include <utility>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>

#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace lemvo {

namespace {

// The live application objects, oldest first.
std::vector<TApplication*>& Applications() {
    static std::vector<TApplication*> applications;
    return applications;
}

}  // namespace

TApplication::TApplication(std::string name) : Name(std::move(name)) {
    Applications().push_back(this);
}

TApplication::~TApplication() {
    if (MainWindow != nullptr && MainWindow->OwnedByPlatform()) {
        delete MainWindow;  // clears MainWindow through WindowDeleted
    }
    auto& applications = Applications();
    applications.erase(std::remove(applications.begin(), applications.end(), this),
                       applications.end());
}

void TApplication::InitInstance() {
    InitMainWindow();
    if (MainWindow == nullptr) {
        Status = kInvalidMainWindow;
        return;
    }
    MainWindow->MakeOwnedByPlatform();
    if (!MainWindow->Create()) {
        Status = kInvalidMainWindow;
        return;
    }
    if (MainWindow != nullptr) {
        MainWindow->Show(SW_SHOWNORMAL);
    }
}

int TApplication::Run() {
    mainWindowGone_ = false;
    InitInstance();
    if (Status < 0) {
        MessageBox(0, kInvalidMainWindowText, Name, MB_OK | MB_ICONHAND);
        return Status;
    }
    if (MainWindow == nullptr || MainWindow->Widget() == nullptr) {
        return Status;  // the main window went during its own start
    }
    // The loop ends with the main window, not with the last visible window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QEventLoop loop;
    loop_ = &loop;
    if (!mainWindowGone_) {
        loop.exec();
    }
    loop_ = nullptr;
    return Status;
}

TWindow* TApplication::MakeWindow(TWindow* window) {
    if (window == nullptr) {
        return nullptr;
    }
    window->MakeOwnedByPlatform();
    const std::weak_ptr<void> guard = window->LifeGuard();
    if (!window->Create()) {
        if (!guard.expired()) {
            delete window;
        }
        return nullptr;
    }
    return guard.expired() ? nullptr : window;
}

int TApplication::ExecDialog(TDialog* dialog) {
    if (dialog == nullptr) {
        return -1;
    }
    const std::weak_ptr<void> guard = dialog->LifeGuard();
    const int result = dialog->Execute();
    if (!guard.expired()) {
        delete dialog;
    }
    return result;
}

void TApplication::WindowDestroyed(TWindow* window) {
    for (TApplication* application : Applications()) {
        if (application->MainWindow == window) {
            // The framework's quit message: the loop ends with Status.
            application->mainWindowGone_ = true;
            if (application->loop_ != nullptr) {
                application->loop_->quit();
            }
        }
        if (application->KBHandlerWnd == window) {
            application->KBHandlerWnd = nullptr;
        }
    }
}

void TApplication::WindowDeleted(TWindow* window) {
    for (TApplication* application : Applications()) {
        if (application->MainWindow == window) {
            application->MainWindow = nullptr;
        }
        if (application->KBHandlerWnd == window) {
            application->KBHandlerWnd = nullptr;
        }
    }
}

std::unique_ptr<QApplication> MakeToolkitApplication(int& argc, char** argv) {
    auto application = std::make_unique<QApplication>(argc, argv);
    // The toolkit has just set every category of the C library's locale from
    // the environment. The program's own number texts are made without it
    // (model/number_text), but on a comma locale any "%f" or strtod left in
    // the window program, its libraries included, would show "6,220" and read
    // it back as 6. So the window program decides here, once, that numbers
    // keep the C locale's point; messages, collation and the toolkit's own
    // locale stay the user's.
    std::setlocale(LC_NUMERIC, "C");
    return application;
}

TApplication* GetApplicationObject() {
    auto& applications = Applications();
    if (applications.empty()) {
        // Lives to the end of the run, behind every application made later.
        static TApplication standIn("");
        (void)standIn;
    }
    return applications.back();
}

}  // namespace lemvo
