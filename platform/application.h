#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform_types.h"

class QApplication;
class QEventLoop;

namespace lemvo {

class TWindow;
class TDialog;

// The program's name where it names itself: the application object's title,
// the caption of its own messages, the title of a window given none and the
// creator of its picture files.
inline constexpr const char* kProgramCaption = "Lemvo";

// The application object: title, status, main window and message loop. The
// most recently constructed application object still alive is the one
// GetApplicationObject returns.
class TApplication {
  public:
    explicit TApplication(std::string name);
    virtual ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates MainWindow (overridden by the program).
    virtual void InitMainWindow() {}
    // Calls InitMainWindow, creates the main window modeless and shows it; on
    // failure (no main window, or its Create fails) Status becomes
    // kInvalidMainWindow. The main window then belongs to the platform: it is
    // deleted when it shuts down, or with the application object.
    virtual void InitInstance();
    // InitInstance, then the message loop until the main window is destroyed;
    // returns Status. When Status is negative after InitInstance no loop runs:
    // the framework's error box (kInvalidMainWindowText, caption Name) is shown
    // and Status returned.
    int Run();

    // Creates `window`, which then belongs to the platform: it deletes itself
    // when it shuts down (CloseWindow, the close command), and goes with its
    // parent object otherwise. Returns the window; when it cannot be created
    // the object is deleted and the result is nullptr.
    TWindow* MakeWindow(TWindow* window);
    // Runs `dialog` modally and deletes it; returns its result (-1 on failure).
    int ExecDialog(TDialog* dialog);

    static constexpr std::int16_t kInvalidMainWindow = -3;
    static constexpr const char* kInvalidMainWindowText =
        "The main window could not be created (error -3). The program ends.";

    std::string Name;
    std::int16_t Status = 0;
    TWindow* MainWindow = nullptr;
    // The modeless dialog whose keyboard interface is active, or nullptr: the
    // active window when it is a modeless dialog.
    TWindow* KBHandlerWnd = nullptr;

  private:
    friend class TWindow;
    // Called by the window layer: a window's widget is gone / the object is gone.
    static void WindowDestroyed(TWindow* window);
    static void WindowDeleted(TWindow* window);

    QEventLoop* loop_ = nullptr;
    bool mainWindowGone_ = false;
};

// Makes the toolkit's application object, as the program starts: `argc` must
// outlive it. The toolkit takes the user's locale from the environment for
// everything, the C library's number format included; numbers keep the
// decimal point whatever that locale, while the language of texts, the
// toolkit's own locale and its dialogs stay the user's.
std::unique_ptr<QApplication> MakeToolkitApplication(int& argc, char** argv);

// The current application object. Without one a quiet stand-in (name "") is
// returned, so windows can be made and dialogs run in tests without a program.
TApplication* GetApplicationObject();

}  // namespace lemvo
