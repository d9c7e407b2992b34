// The smallest window program the window program's start is compared with: a
// toolkit application that shows one dialog with a label and a button, and
// runs its loop until the start probe ends it (bench_window_start.sh). It has
// 2 controls where lemvo's main dialog has 45, and draws 3 short texts.
//
// Built a second time as bench_window_start_linked, with the window program's
// own code linked in (never run): it then loads and relocates what lemvo does
// at its start, so its time less the dialog's is the dynamic loader's share.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifdef LEMVO_WINDOW_PROGRAM_LINKED
#include "ui/main_app.h"

namespace {

int RunWindowProgram() {
    lemvo::TMainApp app(lemvo::kProgramCaption);
    return app.Run();
}

}  // namespace

// Kept by the linker, as lemvo's entry keeps it, and never called.
int (*volatile gWindowProgram)() = RunWindowProgram;
#endif

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Dialog"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("A minimal dialog"), &dialog));
    layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
    dialog.show();
    return application.exec();
}
