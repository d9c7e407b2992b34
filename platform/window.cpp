/*
 * Keeps each window object in step with its Qt widget, from creation to teardown. CreateWidget
 * builds the widget from Attr and registers a handle, then FinishCreate runs SetupWindow and shows
 * the window. SendMessage looks the handle up in the shared registry and calls the target's
 * HandleMessage directly. DestroyWindow is the one teardown path; the destructor, Destroy,
 * DestroyNow and ShutDownWindow all go through it. Virtual calls may destroy or delete windows, so
 * the code checks its life guard or the current child list afterwards. The registry and handle
 * counter have no lock and belong, like the widgets, to the GUI thread.
 */
#include "platform/window.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include "platform/application.h"
#include "platform/system_text.h"
#include "platform/window_widget.h"

namespace lemvo {

namespace {

// Raises a top-level window, where the window system can (the offscreen
// platform of the tests cannot, and says so).
void RaiseWindow(QWidget* window) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        window->raise();
    }
}

// Size of a top-level window that was given none.
constexpr int kDefaultWidth = 400;
constexpr int kDefaultHeight = 300;

// The live windows by handle. Handles are never reused within a run, so a
// stored handle of a destroyed window stays dead.
std::unordered_map<HWND, TWindow*>& Registry() {
    // Built on first use, so it does not depend on the order in which other static objects are
    // initialised.
    static std::unordered_map<HWND, TWindow*> registry;
    return registry;
}

HWND gNextHandle = 1;

HWND RegisterWindow(TWindow* window) {
    // 0 stands for no window, so it is skipped, as is any handle still registered should the
    // counter wrap round.
    while (gNextHandle == 0 || Registry().count(gNextHandle) != 0) {
        ++gNextHandle;
    }
    const HWND handle = gNextHandle++;
    Registry()[handle] = window;
    return handle;
}

bool IsChildStyle(std::uint32_t style) {
    // WS_POPUP wins: a style with both bits makes a top-level window.
    return (style & WS_CHILD) != 0 && (style & WS_POPUP) == 0;
}

Qt::WindowFlags TopLevelFlags(std::uint32_t style, bool dialog) {
    Qt::WindowFlags flags = dialog ? Qt::Dialog : Qt::Window;
    // Without this hint Qt adds its default title bar and buttons; with it, just the parts asked
    // for below appear.
    flags |= Qt::CustomizeWindowHint;
    // The whole mask must be set. In the Win32 values WS_BORDER is one of the bits of WS_CAPTION,
    // so a plain test for non-zero would give a merely bordered window a title bar.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
        if ((style & WS_SYSMENU) != 0) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        }
        // For top-level windows these bits ask for the minimize and maximize boxes.
        if ((style & WS_MINIMIZEBOX) != 0) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if ((style & WS_MAXIMIZEBOX) != 0) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    } else if ((style & WS_POPUP) != 0) {
        flags |= Qt::FramelessWindowHint;
    }
    return flags;
}

}  // namespace

struct TWindow::Impl {
    // Turns null by itself when Qt deletes the widget, for instance together with its parent
    // widget.
    QPointer<WindowWidget> widget;
    std::vector<TWindow*> children;
    // The only strong reference; LifeGuard hands out weak ones, so resetting it expires them all.
    std::shared_ptr<int> life = std::make_shared<int>(0);
    bool ownedByPlatform = false;
    // Set while DestroyWindow runs, so that a cleanup step of a child that destroys this window
    // again returns at once.
    bool destroying = false;
};

TWindow::TWindow(TWindow* parent, std::string title)
    : Parent(parent), Title(std::move(title)), impl_(std::make_unique<Impl>()) {
    Attr.Style = parent != nullptr ? WS_VISIBLE : WS_OVERLAPPEDWINDOW;
    if (parent != nullptr) {
        parent->impl_->children.push_back(this);
    }
}

// The guard expires first, so code reached during the teardown already sees the object as gone.
// The derived part no longer exists here, so CleanupWindow resolves to TWindow's empty version; a
// class whose override must run has to destroy the window in its own destructor.
TWindow::~TWindow() {
    impl_->life.reset();
    DestroyWindow(false);
    // Child objects still alive go with their parent; each one leaves the list.
    while (!impl_->children.empty()) {
        delete impl_->children.front();
    }
    if (Parent != nullptr) {
        auto& siblings = Parent->impl_->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    TApplication::WindowDeleted(this);
}

QWidget* TWindow::Widget() const {
    return impl_->widget.data();
}

const std::vector<TWindow*>& TWindow::Children() const {
    return impl_->children;
}

std::weak_ptr<void> TWindow::LifeGuard() const {
    return impl_->life;
}

bool TWindow::OwnedByPlatform() const {
    return impl_->ownedByPlatform;
}

void TWindow::MakeOwnedByPlatform() {
    impl_->ownedByPlatform = true;
}

bool TWindow::Create() {
    if (impl_->widget) {
        return true;
    }
    if (CreateWidget(false) == nullptr) {
        return false;
    }
    return FinishCreate();
}

QWidget* TWindow::CreateWidget(bool dialog) {
    if (impl_->widget) {
        return impl_->widget;
    }
    QWidget* parentWidget = Parent != nullptr ? Parent->Widget() : nullptr;
    const bool child = IsChildStyle(Attr.Style);
    if (child && parentWidget == nullptr) {
        return nullptr;
    }
    auto* widget = new WindowWidget(this, parentWidget,
                                    child ? Qt::Widget : TopLevelFlags(Attr.Style, dialog), dialog);
    if (!dialog) {
        // Plain windows are erased to the window colour before each paint.
        widget->setBackgroundRole(QPalette::Base);
    }
    widget->setAutoFillBackground(true);
    // Only windows without a title bar get a frame drawn by the widget. It takes one pixel on each
    // side, which ClientRect leaves out.
    if ((Attr.Style & WS_BORDER) != 0 && (child || (Attr.Style & WS_CAPTION) != WS_CAPTION)) {
        widget->setFrameStyle(QFrame::Box | QFrame::Plain);
        widget->setLineWidth(1);
    }
    const QString caption = FromSystemText(Title);
    widget->setWindowTitle(caption);
    widget->setAccessibleName(caption);

    if (child) {
        QPoint origin(0, 0);
        // Attr counts from the parent's client area but setGeometry from the parent widget's
        // corner. In a parent with a one-pixel border, X 10 and Y 20 become 11 and 21.
        if (auto* parentWindow = dynamic_cast<WindowWidget*>(parentWidget)) {
            origin = parentWindow->ClientRect().topLeft();
        }
        widget->setGeometry(origin.x() + Attr.X, origin.y() + Attr.Y, std::max(0, Attr.W),
                            std::max(0, Attr.H));
    } else {
        // A width of 640 is kept, while 0 or a negative one gives 400. The widget's resizeEvent
        // writes later sizes back to Attr, so a window created again starts from the last recorded
        // size.
        const int width = Attr.W > 0 ? Attr.W : kDefaultWidth;
        const int height = Attr.H > 0 ? Attr.H : kDefaultHeight;
        widget->move(Attr.X, Attr.Y);
        if ((Attr.Style & WS_THICKFRAME) != 0) {
            widget->resize(width, height);
        } else {
            widget->setFixedSize(width, height);
        }
    }
    // From here the window counts as created: Widget() returns it and its handle receives
    // messages, even before SetupWindow has run.
    impl_->widget = widget;
    HWindow = RegisterWindow(this);
    return widget;
}

bool TWindow::FinishCreate() {
    // Taken before SetupWindow, which may delete this object. Once the guard has expired no member
    // may be touched, impl_ included, so it is tested first both here and after Show.
    const std::weak_ptr<void> guard = LifeGuard();
    SetupWindow();
    if (guard.expired()) {
        return false;
    }
    if (!impl_->widget) {
        return false;  // destroyed during its own setup
    }
    if ((Attr.Style & WS_VISIBLE) != 0) {
        Show(SW_SHOWNORMAL);
    }
    return !guard.expired() && impl_->widget;
}

void TWindow::Paint(DrawingSurface&) {}

LRESULT TWindow::HandleMessage(UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_CLOSE:
            // May delete this object when the platform owns it, so nothing after this call uses a
            // member.
            CloseWindow();
            return 0;
        case WM_BRINGTOTOP:
            if (QWidget* widget = Widget()) {
                // For a child window this is the top-level window around it.
                QWidget* window = widget->window();
                RaiseWindow(window);
                window->activateWindow();
            }
            return 0;
        default:
            return 0;
    }
}

bool TWindow::CanClose() {
    // A copy, because a child's answer may delete windows and change the list. Each pointer is
    // only compared until it is found in the current list, then used.
    const std::vector<TWindow*> children = impl_->children;
    for (TWindow* child : children) {
        const auto& current = impl_->children;
        if (std::find(current.begin(), current.end(), child) == current.end()) {
            continue;  // went away while another child was asked
        }
        if (child->Widget() != nullptr && !child->CanClose()) {
            return false;
        }
    }
    return true;
}

bool TWindow::KeyPressed(QKeyEvent&) {
    return false;
}

void TWindow::Show(int showCommand) {
    QWidget* widget = Widget();
    if (widget == nullptr) {
        return;
    }
    if (showCommand == SW_HIDE) {
        widget->hide();
        return;
    }
    if (widget->isWindow()) {
        // showNormal also restores a minimized or maximized window; show leaves that state as it
        // is.
        if (showCommand == SW_SHOWNORMAL) {
            widget->showNormal();
        } else {
            widget->show();
        }
        RaiseWindow(widget);
        widget->activateWindow();
    } else {
        widget->show();
    }
}

void TWindow::CloseWindow() {
    if (Widget() == nullptr) {
        return;
    }
    if (CanClose()) {
        ShutDownWindow();
    }
}

void TWindow::ShutDownWindow() {
    const bool owned = impl_->ownedByPlatform;
    // Deferred, because the call can come from the widget's own closeEvent, which still has to
    // return into the widget. If the object is then deleted, its destructor finds no widget and
    // leaves the pending deletion alone.
    DestroyWindow(true);
    if (owned) {
        delete this;
    }
}

void TWindow::Destroy() {
    DestroyWindow(true);
}

void TWindow::DestroyNow() {
    DestroyWindow(false);
}

// Clears the handles of the whole subtree before any window in it goes. The later calls from each
// child's DestroyWindow find HWindow already 0.
void TWindow::UnregisterTree() {
    if (HWindow != 0) {
        Registry().erase(HWindow);
        HWindow = 0;
    }
    for (TWindow* child : impl_->children) {
        child->UnregisterTree();
    }
}

void TWindow::DestroyWindow(bool deferWidgetDeletion) {
    if (!impl_->widget || impl_->destroying) {
        return;
    }
    impl_->destroying = true;
    // Messages sent while the windows go (a child's last report to its parent,
    // say) reach none of them.
    UnregisterTree();
    // A child's cleanup may delete its siblings, so the loop walks a copy and skips those that
    // have left the list.
    const std::vector<TWindow*> children = impl_->children;
    for (TWindow* child : children) {
        const auto& current = impl_->children;
        if (std::find(current.begin(), current.end(), child) != current.end()) {
            child->DestroyWindow(deferWidgetDeletion);
        }
    }
    WindowWidget* widget = impl_->widget;
    // Cleared before CleanupWindow, so that Widget() is null there and a nested destroy does
    // nothing. Detach then keeps the events caused by hide, and those arriving before a deferred
    // deletion, from reaching the object.
    impl_->widget = nullptr;
    widget->Detach();
    CleanupWindow();
    TApplication::WindowDestroyed(this);
    widget->hide();
    if (deferWidgetDeletion) {
        widget->deleteLater();
    } else {
        delete widget;
    }
    impl_->destroying = false;
}

void TWindow::SetCaption(const std::string& caption) {
    // Kept even without a widget; CreateWidget takes its caption from here.
    Title = caption;
    if (QWidget* widget = Widget()) {
        const QString text = FromSystemText(caption);
        widget->setWindowTitle(text);
        widget->setAccessibleName(text);
    }
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindow* target = WindowFromHandle(window);
    if (target == nullptr) {
        return 0;
    }
    return target->HandleMessage(message, wParam, lParam);
}

TWindow* WindowFromHandle(HWND window) {
    if (window == 0) {
        return nullptr;
    }
    const auto found = Registry().find(window);
    return found != Registry().end() ? found->second : nullptr;
}

WPARAM VirtualKeyOf(int qtKey) {
    // For these keys Qt's code, the ASCII value and the virtual key code are the same number:
    // Key_A is 0x41, 'A'.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
        qtKey == Qt::Key_Space) {
        return static_cast<WPARAM>(qtKey);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        // Both sets of function keys are consecutive, so F5 becomes VK_F1 + 4.
        return VK_F1 + static_cast<WPARAM>(qtKey - Qt::Key_F1);
    }
    struct KeyCode {
        int qtKey;
        WPARAM code;
    };
    // Qt reports Shift+Tab as Key_Backtab and the keypad's Enter as Key_Enter; both fold into the
    // plain key's code.
    static constexpr KeyCode kKeyCodes[] = {
        {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
        {Qt::Key_Left, VK_LEFT},       {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT},
        {Qt::Key_Down, VK_DOWN},       {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Period, 0xBE},
        {Qt::Key_Comma, 0xBC},         {Qt::Key_Minus, 0xBD},       {Qt::Key_Plus, 0xBB},
    };
    for (const KeyCode& entry : kKeyCodes) {
        if (entry.qtKey == qtKey) {
            return entry.code;
        }
    }
    return 0;
}

}  // namespace lemvo
