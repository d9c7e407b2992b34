#pragma once

#include <string>

#include "platform/application.h"

namespace lemvo {

// The application object: its main window is the main dialog on "DIALOG_1".
// The program's windows carry the icon "ICON_2".
class TMainApp : public TApplication {
  public:
    explicit TMainApp(std::string name);

    void InitMainWindow() override;
};

}  // namespace lemvo
