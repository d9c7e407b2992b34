#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform_types.h"

class QWidget;

namespace lemvo {

class DrawingSurface;

// A window of the program: created on demand as a Qt widget, registered under a
// handle, and told about its life through a few virtual operations.
class TWindow {
  public:
    // Position and size in pixels (relative to the parent's client area for a
    // child window, to the screen otherwise) and the style word, set before Create.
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

    // Creates the widget from Attr and runs SetupWindow. False when it could not
    // be created.
    virtual bool Create();
    // Runs once the window (and, for a dialog, its controls) exist, before it is shown.
    virtual void SetupWindow() {}
    // The paint step; the surface is set up on the window's client area.
    virtual void Paint(DrawingSurface& surface);
    // Window messages sent with SendMessage; the default handles nothing.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Asked before the window closes through CloseWindow; true lets it close.
    virtual bool CanClose() { return true; }

    void Show(int showCommand);
    // Closes with the close check (CanClose); the window object is destroyed
    // when the window owns itself (top-level windows opened with MakeWindow).
    void CloseWindow();
    void SetCaption(const std::string& caption);

    Attributes Attr;
    HWND HWindow = 0;  // 0 until created and after destruction
    TWindow* Parent = nullptr;
    std::string Title;

    // The widget behind the window; nullptr before Create. For the platform and tests.
    QWidget* Widget() const;

  protected:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Synchronously delivers a message to the window behind `window`; returns 0 and
// does nothing when no live window has that handle.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
TWindow* WindowFromHandle(HWND window);

}  // namespace lemvo
