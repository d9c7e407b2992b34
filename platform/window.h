#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform_types.h"

class QWidget;
class QKeyEvent;

namespace lemvo {

class DrawingSurface;
class TApplication;
class WindowWidget;

// A window of the program: created on demand as a Qt widget, registered under a
// handle, and told about its life through a few virtual operations.
//
// Ownership: a window constructed with a parent is a child object of that
// parent; the parent's destructor deletes the child objects still alive (a
// child deleted earlier leaves its parent's list). Destroying a window (its
// widget) destroys the windows of its children first. A window opened with
// TApplication::MakeWindow, and the application's main window, belong to the
// platform: they delete themselves when they shut down (CloseWindow, the close
// command).
class TWindow {
  public:
    // Position and size in pixels (relative to the parent's client area for a
    // child window, to the screen otherwise) and the style word, set before Create.
    // The constructor sets the default style: WS_VISIBLE for a window with a
    // parent, WS_OVERLAPPEDWINDOW for one without. WS_CHILD makes a child
    // window inside the parent; otherwise the window is a top-level window,
    // owned by its parent when it has one (it stays in front of the parent and
    // is destroyed with it). A top-level window without WS_THICKFRAME has a
    // fixed size; W and H are then its client size.
    struct Attributes {
        std::uint32_t Style = 0;
        int X = 0;
        int Y = 0;
        int W = 0;
        int H = 0;
    };

    TWindow(TWindow* parent, std::string title);
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Creates the widget from Attr and runs SetupWindow; shows the window when
    // Attr.Style has WS_VISIBLE. False when it could not be created (a child
    // window whose parent has no window). True at once when already created.
    virtual bool Create();
    // Runs once the window (and, for a dialog, its controls) exist, before it is shown.
    virtual void SetupWindow() {}
    // The paint step; the surface is set up on the window's client area (inside
    // the border), origin at its top left, clipped to it. The client area is
    // erased to the window background colour before each paint.
    virtual void Paint(DrawingSurface& surface);
    // Window messages sent with SendMessage, and the platform's own: WM_CLOSE
    // (the close command: close box, Alt+F4) runs CloseWindow; WM_BRINGTOTOP
    // raises and activates the window; WM_KEYDOWN / WM_KEYUP arrive for keys
    // addressed to the window itself (not to a control in it), with the
    // virtual key code in wParam. Anything else: nothing, result 0.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Asked before the window closes through CloseWindow; true lets it close.
    // The default asks every child window in creation order and refuses as
    // soon as one of them refuses.
    virtual bool CanClose();

    // SW_HIDE, SW_SHOW or SW_SHOWNORMAL (the last two also activate a
    // top-level window).
    void Show(int showCommand);
    // Closes with the close check (CanClose), then ShutDownWindow.
    void CloseWindow();
    // Destroys the window without asking; a window that belongs to the platform
    // (MakeWindow, the main window) then deletes itself: do not touch the
    // object after this call.
    virtual void ShutDownWindow();
    // Destroys the window (its widget, the windows of its children) and keeps
    // the object; it may be created again.
    void Destroy();
    void SetCaption(const std::string& caption);

    Attributes Attr;
    HWND HWindow = 0;  // 0 until created and after destruction
    TWindow* Parent = nullptr;
    std::string Title;

    // The widget behind the window; nullptr before Create and after destruction.
    // For the platform and tests.
    QWidget* Widget() const;
    // The child windows in creation order.
    const std::vector<TWindow*>& Children() const;
    // Expires when the object is deleted: lets callers find out whether a call
    // they made deleted the window.
    std::weak_ptr<void> LifeGuard() const;
    // True while the platform owns the object (MakeWindow, the main window).
    bool OwnedByPlatform() const;

  protected:
    // Creation steps for Create overrides: the widget from Attr (style,
    // position, size, caption; `dialog`: a dialog's frame and background), with
    // its handle registered; then SetupWindow and, for WS_VISIBLE, the show.
    // CreateWidget returns nullptr when a child window's parent has no window.
    QWidget* CreateWidget(bool dialog);
    bool FinishCreate();
    // Destroy, deleting the widget at once rather than from the event loop:
    // only where no event handler of the window is running.
    void DestroyNow();

    // Runs when the window is destroyed, after its children's windows are gone
    // and before the widget goes; the widget no longer reaches the object.
    virtual void CleanupWindow() {}
    // The window was shown, or became or stopped being the active window.
    virtual void WindowShown() {}
    virtual void ActivationChanged(bool /*active*/) {}
    // A key press addressed to the window itself; true when handled.
    virtual bool KeyPressed(QKeyEvent& event);

    struct Impl;
    std::unique_ptr<Impl> impl_;

  private:
    friend class TApplication;
    friend class WindowWidget;
    void MakeOwnedByPlatform();
    void DestroyWindow(bool deferWidgetDeletion);
    void UnregisterTree();
};

// Synchronously delivers a message to the window behind `window`; returns 0 and
// does nothing when no live window has that handle.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
TWindow* WindowFromHandle(HWND window);

// The virtual key code of a Qt key (letters and digits as upper-case ASCII,
// VK_... for the rest, 0 when there is none).
WPARAM VirtualKeyOf(int qtKey);

}  // namespace lemvo
