// The application object: the main window, the message loop and its exit
// status, the error path, window creation and modal runs through it, and the
// keyboard-handler window.
#include "platform/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QTimer>
#include <QWidget>

#include "platform/dialog.h"
#include "platform/message_box.h"
#include "tests/platform/dialog_fixture.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"

namespace lemvo {
namespace {

using testing::RecordingDialog;

// An application whose main window is a dialog on the given template; the
// dialog's button "One" closes it with the close check.
class TestApp : public TApplication {
  public:
    // The constructor only stores its arguments; the window is made later, in InitMainWindow.
    // `mainDeleted` may be null; otherwise it must outlive the main window, whose destructor
    // writes through it.
    TestApp(std::string templateName, bool makeWindow = true, bool* mainDeleted = nullptr)
        : TApplication("Test app"),
          templateName_(std::move(templateName)),
          makeWindow_(makeWindow),
          mainDeleted_(mainDeleted) {}

    // Constructs the dialog without creating or showing it. With `makeWindow_` false nothing is
    // assigned, which is how a test gets an application that has no main window at all.
    void InitMainWindow() override {
        if (makeWindow_) {
            MainWindow = new MainDialog(nullptr, templateName_, this, mainDeleted_);
        }
    }

    class MainDialog : public RecordingDialog {
      public:
        MainDialog(TWindow* parent, std::string name, TestApp* app, bool* deleted)
            : RecordingDialog(parent, std::move(name)), app_(app), deleted_(deleted) {}
        ~MainDialog() override {
            if (deleted_ != nullptr) {
                *deleted_ = true;
            }
        }
        // The base class handles the command first, because CloseWindow may end the dialog's life;
        // nothing touches the object after that call.
        void HandleCommand(int id, int code) override {
            RecordingDialog::HandleCommand(id, code);
            if (id == testing::kButtonOne) {
                CloseWindow();
            }
        }
        // Reads the application's flag at each call, so a test can refuse one close and allow the
        // next while the loop is running.
        bool CanClose() override { return app_->allowClose; }

      private:
        // Not owned. The application has to outlive the dialog, since CanClose dereferences it.
        TestApp* app_;
        bool* deleted_;
    };

    bool allowClose = true;

  private:
    std::string templateName_;
    bool makeWindow_;
    bool* mainDeleted_;
};

// Runs `action` once the message loop has started.
void WhenLoopRuns(std::function<void()> action) {
    // A zero timeout only queues the action; it runs once events are processed. If no loop starts,
    // the action stays queued, so whatever it captures by reference must still exist when events
    // are next processed.
    QTimer::singleShot(0, std::move(action));
}

class ApplicationTest : public ::testing::Test {
  protected:
    // Registers a pointer to a member of this fixture, so TearDown must withdraw it before the
    // fixture is destroyed.
    void SetUp() override { SetMessageBoxScript(&boxes_); }
    void TearDown() override {
        SetMessageBoxScript(nullptr);
        ClearModalScripts();
        ProcessPendingDeletes();
    }

    testing::TestResources resources_;
    MessageBoxScript boxes_;
};

TEST_F(ApplicationTest, MissingMainWindowEndsWithStatusMinusThreeAndTheErrorBox) {
    struct Row {
        const char* what;
        const char* templateName;
        bool makeWindow;
    };
    // Two routes to the same failure: a main window whose template cannot be found, and no main
    // window. The second row's template name never reaches a dialog.
    const Row rows[] = {{"template missing", "DIALOG_1", true}, {"no main window", "", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The script is shared by both rows; without clearing it the second row would count two
        // boxes instead of one.
        boxes_.shown.clear();
        TestApp app(row.templateName, row.makeWindow);
        bool loopRan = false;
        WhenLoopRuns([&] { loopRan = true; });
        EXPECT_EQ(app.Run(), -3);
        EXPECT_EQ(app.Status, TApplication::kInvalidMainWindow);
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].text, TApplication::kInvalidMainWindowText);
        EXPECT_EQ(boxes_.shown[0].caption, "Test app");
        EXPECT_EQ(boxes_.shown[0].type, MB_OK | MB_ICONHAND);
        EXPECT_FALSE(loopRan);  // no message loop ran
        // The queued action is still pending because Run started no loop. It is run off here,
        // while `loopRan` is in scope; left queued, it would write to a dead local during a later
        // loop.
        QCoreApplication::processEvents();
    }
}

TEST_F(ApplicationTest, LoopEndsWhenTheMainWindowIsDestroyedWithStatusZero) {
    struct Row {
        const char* what;
        std::function<void(TWindow&)> close;
    };
    const Row rows[] = {
        {"close command", [](TWindow& main) { CloseFromFrame(main); }},
        {"a button that closes",
         [](TWindow& main) { ClickButton(static_cast<TDialog&>(main), testing::kButtonOne); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bool mainDeleted = false;
        TestApp app("PANEL", true, &mainDeleted);
        bool shownInLoop = false;
        WhenLoopRuns([&] {
            ASSERT_NE(app.MainWindow, nullptr);
            shownInLoop = app.MainWindow->Widget()->isVisible();
            // A refusal keeps the program running.
            app.allowClose = false;
            // Tried twice per row: refused with `allowClose` false, so the window must survive,
            // then accepted, which ends the loop and lets Run return.
            row.close(*app.MainWindow);
            ASSERT_NE(app.MainWindow, nullptr);
            EXPECT_NE(app.MainWindow->Widget(), nullptr);
            app.allowClose = true;
            row.close(*app.MainWindow);
        });
        EXPECT_EQ(app.Run(), 0);
        EXPECT_TRUE(shownInLoop);
        EXPECT_TRUE(mainDeleted);
        // The application's pointer is cleared along with the window, so it does not dangle after
        // the loop.
        EXPECT_EQ(app.MainWindow, nullptr);
        EXPECT_TRUE(boxes_.shown.empty());
    }
}

TEST_F(ApplicationTest, MainWindowStillOpenGoesWithTheApplication) {
    bool mainDeleted = false;
    auto app = std::make_unique<TestApp>("PANEL", true, &mainDeleted);
    // Shows the main window without entering a loop, so the window is still open when the
    // application is destroyed.
    app->InitInstance();
    ASSERT_NE(app->MainWindow, nullptr);
    EXPECT_TRUE(app->MainWindow->Widget()->isVisible());
    EXPECT_EQ(GetApplicationObject(), app.get());
    app.reset();
    EXPECT_TRUE(mainDeleted);
    EXPECT_NE(GetApplicationObject(), nullptr);  // the quiet stand-in
}

TEST_F(ApplicationTest, MakeWindowDeletesAWindowThatCannotBeCreated) {
    struct Orphan : TWindow {
        explicit Orphan(bool* deleted) : TWindow(nullptr, ""), deleted_(deleted) {
            Attr.Style = WS_CHILD;  // a child window without a parent
        }
        ~Orphan() override { *deleted_ = true; }
        bool* deleted_;
    };
    bool deleted = false;
    // MakeWindow takes ownership: on failure it deletes the window and returns null, so the caller
    // must use the result and not the pointer passed in.
    EXPECT_EQ(GetApplicationObject()->MakeWindow(new Orphan(&deleted)), nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(GetApplicationObject()->MakeWindow(nullptr), nullptr);
}

TEST_F(ApplicationTest, ExecDialogRunsModallyAndDeletesTheDialog) {
    struct Counted : RecordingDialog {
        // A counter instead of a flag, so that a second deletion of the same dialog would show as
        // well as a missing one.
        Counted(const char* name, int* deletions) : RecordingDialog(nullptr, name), d_(deletions) {}
        ~Counted() override { ++*d_; }
        int* d_;
    };
    int deletions = 0;
    // Queued before ExecDialog, which does not return until the dialog has ended. The 9 given to
    // EndDialog comes back as the result.
    PushModalScript([](TDialog& dialog) { dialog.EndDialog(9); });
    EXPECT_EQ(GetApplicationObject()->ExecDialog(new Counted("PANEL", &deletions)), 9);
    EXPECT_EQ(deletions, 1);
    // Creation fails here, so no modal script is needed. The result is -1 and the dialog is
    // deleted all the same, bringing the count from 1 to 2.
    EXPECT_EQ(GetApplicationObject()->ExecDialog(new Counted("MISSING", &deletions)), -1);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(GetApplicationObject()->ExecDialog(nullptr), -1);
}

TEST_F(ApplicationTest, KeyboardHandlerIsTheActiveModelessDialog) {
    TestApp app("PANEL");
    app.InitInstance();
    ASSERT_NE(app.MainWindow, nullptr);
    ASSERT_TRUE(ActivateWindow(*app.MainWindow));
    EXPECT_EQ(app.KBHandlerWnd, app.MainWindow);

    // Another window becomes active: no keyboard handler.
    auto* other = new TWindow(app.MainWindow, "Editor");
    // The style is set before MakeWindow creates the window. As a popup it is a top-level window
    // and can become active in its own right.
    other->Attr.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    ASSERT_EQ(app.MakeWindow(other), other);
    ASSERT_TRUE(ActivateWindow(*other));
    EXPECT_EQ(app.KBHandlerWnd, nullptr);

    // Going back to the dialog restores the handler, so it follows each activation and is not set
    // just once.
    ASSERT_TRUE(ActivateWindow(*app.MainWindow));
    EXPECT_EQ(app.KBHandlerWnd, app.MainWindow);

    // A modal dialog is no keyboard handler.
    PushModalScript([&](TDialog& modal) {
        EXPECT_TRUE(modal.Widget()->isActiveWindow());
        EXPECT_EQ(app.KBHandlerWnd, nullptr);
        // Ends the modal run; without it the ExecDialog call below would not return. Its 0 is the
        // value expected there.
        modal.EndDialog(0);
    });
    EXPECT_EQ(app.ExecDialog(new RecordingDialog(app.MainWindow, "PLAIN")), 0);

    // Closing the main window while it is the keyboard handler has to clear both pointers, since
    // both refer to the same object.
    app.MainWindow->ShutDownWindow();
    EXPECT_EQ(app.KBHandlerWnd, nullptr);
    EXPECT_EQ(app.MainWindow, nullptr);
}

}  // namespace
}  // namespace lemvo
