// The program entry: the application object "Lemvo" runs its main dialog until
// it is closed; its status is the exit code.
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>

#include "platform/application.h"
#include "ui/display_check.h"
#include "ui/main_app.h"

int main(int argc, char** argv) {
    // Without a display the toolkit would abort with a message about its
    // plugins; say plainly what is missing instead.
    std::string message;
    if (!lemvo::HasDisplay(message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    // The program takes no arguments: only the program name reaches the toolkit,
    // so no argument changes anything.
    int toolkitArgc = argc > 0 ? 1 : 0;
    std::unique_ptr<QApplication> toolkit;
    {
        // A display that is named but cannot be opened ends the start here.
        const lemvo::DisplayStartGuard guard;
        toolkit = lemvo::MakeToolkitApplication(toolkitArgc, argv);
    }
    int status = 0;
    {
        lemvo::TMainApp app(lemvo::kProgramCaption);
        status = app.Run();
    }
    return status;
}
