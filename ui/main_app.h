#pragma once

#include <string>

#include "platform/application.h"
#include "ui/program_start.h"

namespace lemvo {

// The application object: its main window is the main dialog on "DIALOG_1".
// The program's windows carry the icon "ICON_2".
class TMainApp : public TApplication {
  public:
    explicit TMainApp(std::string name);

    // Makes the main dialog; a start plan set by the program's entry
    // (SetStartPlan) is carried out as soon as the dialog runs.
    void InitMainWindow() override;
    // Tells what the start found in the working directory, then opens the
    // analysis dialog on the files of the command line, if any.
    void CarryOutStartPlan(const StartPlan& plan);
};

}  // namespace lemvo
