#pragma once

#include <cstdint>
#include <string>

#include "platform/platform_types.h"

namespace lemvo {

class TWindow;
class TDialog;

// The application object: title, status, main window and message loop.
class TApplication {
  public:
    explicit TApplication(std::string name);
    virtual ~TApplication();

    // Creates MainWindow (overridden by the program).
    virtual void InitMainWindow() {}
    // Calls InitMainWindow, creates the main window modeless and shows it; on
    // failure Status becomes kInvalidMainWindow.
    virtual void InitInstance();
    // InitInstance, then the message loop until the main window is gone (or the
    // framework's error box when Status is negative). Returns Status.
    int Run();

    // Creates `window` (a top-level window the application then owns: it is
    // deleted when its widget is destroyed). Returns the window or nullptr.
    TWindow* MakeWindow(TWindow* window);
    // Runs `dialog` modally and deletes it; returns its result (-1 on failure).
    int ExecDialog(TDialog* dialog);

    static constexpr std::int16_t kInvalidMainWindow = -3;

    std::string Name;
    std::int16_t Status = 0;
    TWindow* MainWindow = nullptr;
    // The modeless dialog whose keyboard interface is active, or nullptr.
    TWindow* KBHandlerWnd = nullptr;
};

TApplication* GetApplicationObject();

}  // namespace lemvo
