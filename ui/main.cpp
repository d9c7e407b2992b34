// The program entry: the application object "Lemvo" runs its main dialog until
// it is closed; its status is the exit code.
#include <QApplication>

#include "ui/main_app.h"

int main(int argc, char** argv) {
    // The program takes no arguments: only the program name reaches the toolkit,
    // so no argument changes anything.
    int toolkitArgc = argc > 0 ? 1 : 0;
    QApplication toolkit(toolkitArgc, argv);
    int status = 0;
    {
        lemvo::TMainApp app("Lemvo");
        status = app.Run();
    }
    return status;
}
