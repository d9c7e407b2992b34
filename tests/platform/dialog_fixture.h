#pragma once

// Shared pieces of the window platform tests: a resource set of test
// templates, a dialog that records what reaches it, and a temporary working
// directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>

#include "platform/dialog.h"
#include "platform/resource_script.h"
#include "tests/files/temp_dir.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"

namespace lemvo::testing {

// Control ids of the test template "PANEL".
inline constexpr int kNarrowEdit = 101;   // no auto-scroll: typing stops at the width
inline constexpr int kWideEdit = 102;     // auto-scroll
inline constexpr int kDropDown = 201;     // drop-down list
inline constexpr int kSortedList = 301;   // LBS_NOTIFY | LBS_SORT, no tab stop
inline constexpr int kPlainList = 302;    // LBS_NOTIFY, unsorted, tab stop
inline constexpr int kSilentList = 303;   // no LBS_NOTIFY
inline constexpr int kButtonOne = 401;    // push button
inline constexpr int kButtonTwo = 402;    // default push button (the first)
inline constexpr int kButtonThree = 403;  // default push button
inline constexpr int kRadioOne = 501;     // radio buttons, not automatic
inline constexpr int kRadioTwo = 502;
inline constexpr int kStaticLeft = 601;
inline constexpr int kStaticCentre = 602;
inline constexpr int kPanel = 701;
inline constexpr int kHorizontalLine = 702;
inline constexpr int kVerticalLine = 703;

// "PANEL": every kind of control; "PLAIN": an edit and a push button, no
// default push button; "SHOWN": a visible dialog with a font of its own.
inline constexpr const char* kTestScript = R"(
PANEL DIALOG 20, 30, 240, 160
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CLASS "bordlg"
CAPTION "Test panel"
BEGIN
    CONTROL "Name:", -1, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 5, 4, 30, 8
    CONTROL "abc", 101, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT, 5, 13, 24, 12
    CONTROL "Long:", -1, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 40, 4, 40, 8
    CONTROL "", 102, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 13, 24, 12
    CONTROL "", 201, "COMBOBOX", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 5, 40, 80, 45
    CONTROL "Component", -1, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 5, 30, 60, 8
    CONTROL "Files:", -1, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 100, 4, 60, 8
    CONTROL "", 301, "LISTBOX", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 100, 13, 60, 50
    CONTROL "", 302, "LISTBOX", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 170, 13, 60, 50
    CONTROL "", 303, "LISTBOX", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 170, 70, 60, 40
    CONTROL "Commands", -1, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 5, 90, 60, 8
    CONTROL "One", 401, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 5, 100, 40, 14
    CONTROL "Two", 402, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 50, 100, 40, 14
    CONTROL "Three", 403, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 95, 100, 40, 14
    CONTROL "", 501, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON, 5, 120, 7, 12
    CONTROL "001", -1, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 15, 122, 13, 8
    CONTROL "", 502, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON, 35, 120, 7, 12
    CONTROL "Left", 601, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 100, 120, 40, 8
    CONTROL "Centre", 602, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER, 100, 130, 40, 8
    CONTROL "", 701, "BorShade", WS_CHILD | WS_VISIBLE | SHADE_PANEL, 2, 2, 236, 156
    CONTROL "", 702, "BorShade", WS_CHILD | WS_VISIBLE | SHADE_HLINE, 2, 86, 90, 1
    CONTROL "", 703, "BorShade", WS_CHILD | WS_VISIBLE | SHADE_VLINE, 95, 2, 1, 80
END

PLAIN DIALOG 0, 0, 100, 60
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Plain"
BEGIN
    CONTROL "", 11, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 60, 12
    CONTROL "Go", 12, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 5, 25, 40, 14
END

SHOWN DIALOG 0, 0, 100, 40
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
CAPTION "Shown"
FONT 16, "Sans Serif"
BEGIN
    CONTROL "Text", -1, "STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 4, 40, 8
END
)";

// The test templates as the program's resources while a test runs.
class TestResources {
  public:
    TestResources() : script_(ParseResourceScript(kTestScript, "test.rc")) {
        ReplaceProgramResources(&script_);
    }
    ~TestResources() { ReplaceProgramResources(nullptr); }
    TestResources(const TestResources&) = delete;
    TestResources& operator=(const TestResources&) = delete;

  private:
    ResourceScript script_;
};

struct Command {
    int id;
    int code;
    friend bool operator==(const Command&, const Command&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Command& command) {
    return out << "(" << command.id << ", " << command.code << ")";
}

// A dialog that records its commands and key-up messages; it passes the
// commands on to the framework's response when `passOn` is set.
class RecordingDialog : public TDialog {
  public:
    using TDialog::TDialog;

    void HandleCommand(int id, int code) override {
        commands.push_back(Command{id, code});
        if (onCommand) {
            onCommand(id, code);
        }
        if (passOn) {
            TDialog::HandleCommand(id, code);
        }
    }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_KEYUP) {
            keyUps.push_back(wParam);
        }
        return TDialog::HandleMessage(message, wParam, lParam);
    }
    void SetupWindow() override {
        TDialog::SetupWindow();
        ++setups;
    }

    // The commands from one control.
    std::vector<int> CodesOf(int id) const {
        std::vector<int> codes;
        for (const Command& command : commands) {
            if (command.id == id) {
                codes.push_back(command.code);
            }
        }
        return codes;
    }

    std::vector<Command> commands;
    std::vector<WPARAM> keyUps;
    std::function<void(int, int)> onCommand;
    bool passOn = false;
    int setups = 0;
};

// Runs each test in an empty temporary working directory.
class TempWorkingDirectory {
  public:
    TempWorkingDirectory() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
    }
    ~TempWorkingDirectory() { std::filesystem::current_path(previous_); }
    TempWorkingDirectory(const TempWorkingDirectory&) = delete;
    TempWorkingDirectory& operator=(const TempWorkingDirectory&) = delete;

    const std::filesystem::path& Path() const { return dir_.path(); }

  private:
    TempDir dir_;
    std::filesystem::path previous_;
};

}  // namespace lemvo::testing
