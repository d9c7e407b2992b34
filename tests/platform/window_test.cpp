// Windows: handles and messages, children and owned windows, the close
// path, showing, and the paint step on the window's client area.
#include "platform/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "drawing/drawing_surface.h"
#include "platform/application.h"
#include "tests/platform/dialog_fixture.h"
#include "tests/support/user_actions.h"

namespace lemvo {
namespace {

// Defaulted equality lets a test compare the whole log with a list of expected messages, so a
// surplus message fails it just as a lost one does.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    friend bool operator==(const Message&, const Message&) = default;
};

// A window that records its messages, close checks and deletion.
class ProbeWindow : public TWindow {
  public:
    // The flag behind `deleted` is written from the destructor, so it has to outlive the window;
    // null means that nobody asks.
    ProbeWindow(TWindow* parent, bool* deleted = nullptr)
        : TWindow(parent, "Probe"), deleted_(deleted) {}
    ~ProbeWindow() override {
        if (deleted_ != nullptr) {
            *deleted_ = true;
        }
        // Runs in the destructor body, before the TWindow part is torn down, so the callback fires
        // while the deletion is still under way.
        if (onDelete) {
            onDelete();
        }
    }
    // Logs each message before answering it. WM_USER + 1 is answered here with 42 and never
    // reaches TWindow, so a sender that gets 42 knows this handler ran, while 0 shows that it did
    // not.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        messages.push_back(Message{message, wParam, lParam});
        if (message == WM_USER + 1) {
            return 42;
        }
        return TWindow::HandleMessage(message, wParam, lParam);
    }
    // Logs itself first, so a window that refuses is in the log too. With allowClose false the
    // base check is skipped, and with it the question to the children.
    bool CanClose() override {
        if (closeLog != nullptr) {
            closeLog->push_back(this);
        }
        return allowClose && TWindow::CanClose();
    }
    // The line starts at the surface's origin and is 20 long; the paint test picks its sample
    // pixels by these numbers.
    void Paint(DrawingSurface& surface) override {
        ++paints;
        surface.MoveTo(0, 0);
        surface.LineTo(20, 0);
    }

    std::vector<Message> messages;
    std::vector<ProbeWindow*>* closeLog = nullptr;
    std::function<void()> onDelete;
    bool allowClose = true;
    int paints = 0;

  private:
    bool* deleted_;
};

class WindowTest : public ::testing::Test {
  protected:
    // Runs after the test's local windows are gone, so that deletes still pending are not left
    // over for the next test.
    void TearDown() override { ProcessPendingDeletes(); }
};

TEST_F(WindowTest, MessagesReachLiveWindowsOnly) {
    ProbeWindow window(nullptr);
    EXPECT_EQ(window.HWindow, 0u);
    ASSERT_TRUE(window.Create());
    const HWND handle = window.HWindow;
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(WindowFromHandle(handle), &window);

    // The negative lParam checks that the sign survives the way through the handle.
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 3, -4), 42);
    // One entry only: creating the window has put nothing in the log.
    EXPECT_EQ(window.messages, (std::vector<Message>{{WM_USER + 1, 3, -4}}));

    // Destroy ends the window but not the object, which is why `window` can be asked about it
    // below and created again.
    window.Destroy();
    EXPECT_EQ(window.HWindow, 0u);
    EXPECT_EQ(window.Widget(), nullptr);
    EXPECT_EQ(WindowFromHandle(handle), nullptr);
    // A dead handle and the handle 0 both answer 0, not 42, and the log stays at its one entry.
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(SendMessage(0, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(window.messages.size(), 1u);

    // Created again, the window gets a new handle; the old one stays dead.
    ASSERT_TRUE(window.Create());
    EXPECT_NE(window.HWindow, handle);
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(window.messages.size(), 1u);
}

TEST_F(WindowTest, CommandMessagesReachTheDialogsCommandResponse) {
    testing::TestResources resources;
    testing::RecordingDialog dialog(nullptr, "PANEL");
    ASSERT_TRUE(dialog.Create());
    // Each parameter packs a control id with a notification code, and the dialog must get both
    // back. The id -1 is the edge case: read back as an unsigned 16-bit number it would be 65535.
    SendMessage(dialog.HWindow, WM_COMMAND, MakeCommandParam(200, LBN_DBLCLK), 0);
    SendMessage(dialog.HWindow, WM_COMMAND, MakeCommandParam(IDCANCEL, BN_CLICKED), 0);
    SendMessage(dialog.HWindow, WM_COMMAND, MakeCommandParam(-1, EN_CHANGE), 0);
    EXPECT_EQ(dialog.commands, (std::vector<testing::Command>{
                                   {200, LBN_DBLCLK}, {IDCANCEL, BN_CLICKED}, {-1, EN_CHANGE}}));
}

TEST_F(WindowTest, ChildWindowLivesInItsParentsClientArea) {
    bool childDeleted = false;
    // Held by pointer so that the test can end the parent object at a chosen point; the child is a
    // bare `new` because its parent deletes it.
    auto parent = std::make_unique<ProbeWindow>(nullptr);
    parent->Attr.Style = WS_OVERLAPPEDWINDOW;
    parent->Attr.W = 300;
    parent->Attr.H = 200;
    auto* child = new ProbeWindow(parent.get(), &childDeleted);
    // Without the parent's window there is no child window.
    child->Attr.Style |= WS_CHILD | WS_BORDER;
    // A failed Create leaves the object usable: the same child is created below, once its parent
    // has a window.
    EXPECT_FALSE(child->Create());

    ASSERT_TRUE(parent->Create());
    // Set before Create, which takes the place and size from here; the position counts from the
    // parent's client area.
    child->Attr.X = 10;
    child->Attr.Y = 20;
    child->Attr.W = 100;
    child->Attr.H = 50;
    ASSERT_TRUE(child->Create());
    EXPECT_EQ(child->Widget()->parentWidget(), parent->Widget());
    EXPECT_FALSE(child->Widget()->isWindow());
    EXPECT_EQ(child->Widget()->geometry(), QRect(10, 20, 100, 50));
    EXPECT_EQ(parent->Children(), (std::vector<TWindow*>{child}));
    // WS_VISIBLE (the default for a window with a parent): shown with its parent.
    parent->Show(SW_SHOWNORMAL);
    EXPECT_TRUE(child->Widget()->isVisible());
    // A resized window's record follows it.
    child->Widget()->resize(80, 40);
    EXPECT_EQ(child->Attr.W, 80);
    EXPECT_EQ(child->Attr.H, 40);

    // Destroying the parent's window destroys the child's; the objects stay.
    const HWND childHandle = child->HWindow;
    parent->Destroy();
    EXPECT_EQ(child->Widget(), nullptr);
    EXPECT_EQ(WindowFromHandle(childHandle), nullptr);
    EXPECT_FALSE(childDeleted);
    // The parent object takes its children with it.
    parent.reset();
    EXPECT_TRUE(childDeleted);
}

TEST_F(WindowTest, ChildDeletedFirstLeavesItsParent) {
    ProbeWindow parent(nullptr);
    ASSERT_TRUE(parent.Create());
    auto* first = new ProbeWindow(&parent);
    // Never created, yet it stays in the parent's list: the list holds the objects, with or
    // without a window.
    auto* second = new ProbeWindow(&parent);
    first->Attr.Style |= WS_CHILD;
    ASSERT_TRUE(first->Create());
    // The parent must drop the pointer here, or its own destructor would delete the child a second
    // time.
    delete first;
    EXPECT_EQ(parent.Children(), (std::vector<TWindow*>{second}));
}

TEST_F(WindowTest, PopupWithAParentIsATopLevelWindowOwnedByIt) {
    ProbeWindow parent(nullptr);
    ASSERT_TRUE(parent.Create());
    auto* popup = new ProbeWindow(&parent);
    // Assigned, not or-ed, so none of the default bits remain. WS_SYSMENU brings the close button;
    // with no minimize or maximize box in the style, those two hints must be absent.
    popup->Attr.Style = WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    popup->Attr.X = 25;
    popup->Attr.Y = 25;
    popup->Attr.W = 250;
    popup->Attr.H = 450;
    ASSERT_TRUE(GetApplicationObject()->MakeWindow(popup) == popup);
    QWidget* widget = popup->Widget();
    EXPECT_TRUE(widget->isWindow());
    // Top-level and still with a parent widget: this link makes it an owned window, and the
    // parent's Destroy takes it along.
    EXPECT_EQ(widget->parentWidget(), parent.Widget());
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->size(), QSize(250, 450));
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("Probe"));
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(widget->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
    parent.Destroy();
    EXPECT_EQ(popup->Widget(), nullptr);
}

TEST_F(WindowTest, WindowsOfThePlatformDeleteThemselvesWhenTheyClose) {
    bool deleted = false;
    // Must come from `new`: a parentless window given to MakeWindow belongs to the platform, which
    // deletes it on closing.
    auto* window = new ProbeWindow(nullptr, &deleted);
    ASSERT_EQ(GetApplicationObject()->MakeWindow(window), window);
    EXPECT_TRUE(window->OwnedByPlatform());
    const HWND handle = window->HWindow;

    window->allowClose = false;
    CloseFromFrame(*window);  // the close command: CloseWindow with the check
    EXPECT_FALSE(deleted);
    EXPECT_NE(window->Widget(), nullptr);
    EXPECT_EQ(window->messages, (std::vector<Message>{{WM_CLOSE, 0, 0}}));

    window->allowClose = true;
    // The object is gone when this returns, so only the flag and the saved handle may be used from
    // here on.
    window->CloseWindow();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(WindowFromHandle(handle), nullptr);
}

TEST_F(WindowTest, CloseCheckAsksTheChildrenInOrderUntilOneRefuses) {
    // Declared before the parent, so the log outlives the children that point to it.
    std::vector<ProbeWindow*> asked;
    ProbeWindow parent(nullptr);
    ASSERT_TRUE(parent.Create());
    std::vector<ProbeWindow*> children;
    for (int i = 0; i < 3; ++i) {
        auto* child = new ProbeWindow(&parent);
        child->Attr.Style |= WS_POPUP;
        ASSERT_TRUE(child->Create());
        child->closeLog = &asked;
        children.push_back(child);
    }
    children[1]->allowClose = false;
    EXPECT_FALSE(parent.CanClose());
    // The first child agrees, the second refuses, and the third is never asked. The parent is
    // missing because it has no closeLog.
    EXPECT_EQ(asked, (std::vector<ProbeWindow*>{children[0], children[1]}));
    // CloseWindow makes the same check itself, so one refusing child keeps the parent's window.
    parent.CloseWindow();
    EXPECT_NE(parent.Widget(), nullptr);

    children[1]->allowClose = true;
    // The refused CloseWindow has logged its questions as well; without clearing, the comparison
    // below would see them.
    asked.clear();
    parent.CloseWindow();
    EXPECT_EQ(asked, children);
    // Made with Create and not MakeWindow, the parent loses its window but the object lives on.
    EXPECT_EQ(parent.Widget(), nullptr);
}

TEST_F(WindowTest, MessagesSentWhileTheWindowsGoReachNone) {
    // A child that reports to its parent when it is deleted, as the editor
    // windows do: when the parent goes, the report reaches nothing.
    bool childDeleted = false;
    auto* parent = new ProbeWindow(nullptr);
    ASSERT_EQ(GetApplicationObject()->MakeWindow(parent), parent);
    const HWND parentHandle = parent->HWindow;
    auto* child = new ProbeWindow(parent, &childDeleted);
    child->Attr.Style |= WS_POPUP;
    ASSERT_EQ(GetApplicationObject()->MakeWindow(child), child);
    // Starts at -1 so that the final 0 proves the message was sent and found no receiver; 42 would
    // mean that the parent still handled it.
    LRESULT answer = -1;
    child->onDelete = [&] { answer = SendMessage(parentHandle, WM_USER + 1, 0, 0); };
    CloseFromFrame(*parent);
    EXPECT_TRUE(childDeleted);
    EXPECT_EQ(answer, 0);
}

TEST_F(WindowTest, ShowHidesAndShows) {
    ProbeWindow window(nullptr);
    window.Show(SW_SHOW);  // no window yet: nothing
    ASSERT_TRUE(window.Create());
    EXPECT_FALSE(window.Widget()->isVisible());  // no WS_VISIBLE without a parent
    window.Show(SW_SHOWNORMAL);
    EXPECT_TRUE(window.Widget()->isVisible());
    window.Show(SW_HIDE);
    EXPECT_FALSE(window.Widget()->isVisible());
    window.Show(SW_SHOW);
    EXPECT_TRUE(window.Widget()->isVisible());
}

TEST_F(WindowTest, PaintDrawsOnTheClientAreaInsideTheBorder) {
    ProbeWindow parent(nullptr);
    parent.Attr.W = 200;
    parent.Attr.H = 100;
    ASSERT_TRUE(parent.Create());
    auto* child = new ProbeWindow(&parent);
    child->Attr.Style |= WS_CHILD | WS_BORDER;
    child->Attr.W = 60;
    child->Attr.H = 30;
    ASSERT_TRUE(child->Create());
    parent.Show(SW_SHOWNORMAL);

    // Grabbing renders the widget, and so calls Paint. Showing may have painted already, hence a
    // count above 0 rather than an exact one.
    const QImage image = child->Widget()->grab().toImage();
    EXPECT_GT(child->paints, 0);
    // The border is the first pixel row; the line runs along the client area's top.
    const QColor background = child->Widget()->palette().color(QPalette::Base);
    // The one-pixel border moves client row 0 to widget row 1, so the line covers about x = 1 to
    // 21 there. x = 10 lies on it, y = 5 below it, and x = 40 beyond its end.
    EXPECT_EQ(image.pixelColor(10, 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(10, 5), background);
    EXPECT_EQ(image.pixelColor(40, 1), background);
}

TEST_F(WindowTest, BringToTopActivatesTheWindow) {
    ProbeWindow first(nullptr);
    ProbeWindow second(nullptr);
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(second.Create());
    ASSERT_TRUE(ActivateWindow(first));
    second.Show(SW_SHOW);
    // Showing the second window may have activated it; the first is made active again so that only
    // the message can account for the change.
    ASSERT_TRUE(ActivateWindow(first));
    SendMessage(second.HWindow, WM_BRINGTOTOP, 0, 0);
    // Activation comes from the window system and may arrive later, so the test waits up to two
    // seconds.
    EXPECT_TRUE(QTest::qWaitForWindowActive(second.Widget(), 2000));
}

TEST_F(WindowTest, KeyUpsOfTheWindowArriveAsMessages) {
    ProbeWindow window(nullptr);
    ASSERT_TRUE(window.Create());
    window.Show(SW_SHOWNORMAL);
    PressKey(window.Widget(), Qt::Key_Escape);
    PressKey(window.Widget(), Qt::Key_Q);
    // One entry for each key: the press itself is not logged, only the release. Q arrives as 0x51,
    // the code of the capital letter.
    EXPECT_EQ(window.messages,
              (std::vector<Message>{{WM_KEYUP, VK_ESCAPE, 0}, {WM_KEYUP, 0x51, 0}}));
}

TEST(VirtualKeyTest, QtKeysMapToVirtualKeyCodes) {
    struct Row {
        int key;
        WPARAM code;
    };
    // Letters and digits have their ASCII codes. Two Qt keys may share one code: Return and Enter,
    // and Tab and Backtab, which Qt reports for Shift+Tab. A key without a counterpart gives 0.
    const Row rows[] = {
        {Qt::Key_A, 0x41},           {Qt::Key_Z, 0x5A},          {Qt::Key_0, 0x30},
        {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Tab, VK_TAB},
        {Qt::Key_Backtab, VK_TAB},   {Qt::Key_Left, VK_LEFT},    {Qt::Key_Down, VK_DOWN},
        {Qt::Key_F1, VK_F1},         {Qt::Key_Period, 0xBE},     {Qt::Key_Backspace, VK_BACK},
        {Qt::Key_unknown, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(VirtualKeyOf(row.key), row.code) << row.key;
    }
}

}  // namespace
}  // namespace lemvo
