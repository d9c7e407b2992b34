// Working a dialog from the keyboard alone: the focus when it opens, Enter and
// the arrow keys on a list box.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/dialog_controls.h"
#include "platform/resource_script.h"
#include "resources/analysis_dialog_ids.h"
#include "resources/results_dialog_ids.h"
#include "tests/platform/dialog_fixture.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"

namespace lemvo {
namespace {

using testing::Command;
using testing::RecordingDialog;

constexpr int kList = 21;
constexpr int kOk = 22;

// "PICK": a notifying list without a tab stop behind a hidden edit, no
// default push button. "PICKDEFAULT": the same list beside a default push
// button. "PICKSILENT": a list box that does not notify.
constexpr const char* kKeyboardScript = R"(
PICK DIALOG 0, 0, 120, 90
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Pick"
BEGIN
    CONTROL "Results", -1, "STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT, 5, 4, 60, 8
    CONTROL "", 23, "EDIT", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, 70, 2, 40, 12
    CONTROL "", 21, "LISTBOX", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 5, 15, 80, 60
END

PICKDEFAULT DIALOG 0, 0, 120, 90
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Pick with default"
BEGIN
    CONTROL "", 21, "LISTBOX", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 5, 5, 80, 60
    CONTROL "OK", 22, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 90, 5, 25, 14
END

PICKSILENT DIALOG 0, 0, 120, 90
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Silent"
BEGIN
    CONTROL "", 21, "LISTBOX", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 5, 5, 80, 60
END
)";

std::unique_ptr<RecordingDialog> OpenWithLines(const char* templateName, int listId) {
    auto dialog = std::make_unique<RecordingDialog>(nullptr, templateName);
    EXPECT_TRUE(dialog->Create());
    for (const char* line : {"  0.004      13.7      9.667", "  0.005      13.8      9.687",
                             "  0.009      14.0      9.700"}) {
        dialog->AddString(listId, line);
    }
    dialog->Show(SW_SHOWNORMAL);
    EXPECT_TRUE(ActivateWindow(*dialog));
    dialog->commands.clear();
    return dialog;
}

class DialogKeyboardTest : public ::testing::Test {
  protected:
    DialogKeyboardTest() : script_(ParseResourceScript(kKeyboardScript, "keyboard.rc")) {
        ReplaceProgramResources(&script_);
    }
    ~DialogKeyboardTest() override { ReplaceProgramResources(nullptr); }
    void TearDown() override { ProcessPendingDeletes(); }

    ResourceScript script_;
};

TEST_F(DialogKeyboardTest, WithoutTabStopsTheFirstControlThatTakesTheFocusGetsIt) {
    auto dialog = OpenWithLines("PICK", kList);
    // The hidden edit comes first but cannot take the focus.
    EXPECT_EQ(FocusedControlId(*dialog), kList);
    // A tab stop still comes first where there is one.
    auto withDefault = OpenWithLines("PICKDEFAULT", kList);
    EXPECT_EQ(FocusedControlId(*withDefault), kList);
}

TEST_F(DialogKeyboardTest, ArrowsSelectFromTheFirstLineAndEnterIsTheDialogsOk) {
    auto dialog = OpenWithLines("PICK", kList);
    // The first Down selects the first line, the next one the line below.
    PressKey(*dialog, Qt::Key_Down);
    EXPECT_EQ(dialog->GetCurSel(kList), 0);
    PressKey(*dialog, Qt::Key_Down);
    EXPECT_EQ(dialog->GetCurSel(kList), 1);
    PressKey(*dialog, Qt::Key_Up);
    EXPECT_EQ(dialog->GetCurSel(kList), 0);
    EXPECT_EQ(dialog->commands,
              (std::vector<Command>{
                  {kList, LBN_SELCHANGE}, {kList, LBN_SELCHANGE}, {kList, LBN_SELCHANGE}}));

    // Without a default button Enter is the dialog's OK, also on a list with a
    // selection; a pick by Enter is the dialog's own business.
    dialog->commands.clear();
    PressKey(*dialog, Qt::Key_Return);
    PressKey(*dialog, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(dialog->commands, (std::vector<Command>{{IDOK, BN_CLICKED}, {IDOK, BN_CLICKED}}));
    EXPECT_EQ(dialog->GetCurSel(kList), 0);
}

TEST_F(DialogKeyboardTest, FirstArrowOnAListWithoutSelectionSelectsTheFocusedLine) {
    auto dialog = OpenWithLines("PICK", kList);
    dialog->SetCurSel(kList, 2);
    dialog->SetCurSel(kList, -1);  // nothing selected
    PressKey(*dialog, Qt::Key_Up);
    EXPECT_EQ(dialog->GetCurSel(kList), 0);
    EXPECT_EQ(dialog->commands, (std::vector<Command>{{kList, LBN_SELCHANGE}}));
}

TEST_F(DialogKeyboardTest, EnterOnAListPressesTheDefaultButtonWhereThereIsOne) {
    auto dialog = OpenWithLines("PICKDEFAULT", kList);
    ASSERT_TRUE(PickItem(*dialog, kList, 2));
    dialog->commands.clear();
    PressKey(*dialog, Qt::Key_Return);
    EXPECT_EQ(dialog->commands, (std::vector<Command>{{kOk, BN_CLICKED}}));
}

TEST_F(DialogKeyboardTest, EnterOnAListThatDoesNotNotifyIsTheDialogsOk) {
    auto dialog = OpenWithLines("PICKSILENT", kList);
    EXPECT_EQ(FocusedControlId(*dialog), kList);
    PressKey(*dialog, Qt::Key_Down);
    EXPECT_EQ(dialog->GetCurSel(kList), 0);
    PressKey(*dialog, Qt::Key_Return);
    EXPECT_EQ(dialog->commands, (std::vector<Command>{{IDOK, BN_CLICKED}}));
}

class ProgramDialogKeyboardTest : public ::testing::Test {
  protected:
    void TearDown() override { ProcessPendingDeletes(); }
};

TEST_F(ProgramDialogKeyboardTest, ResultsDialogIsWorkedFromTheKeyboard) {
    const int list = results_dialog_ids::kResultList;
    auto dialog = OpenWithLines("DIALOG_2", list);
    EXPECT_EQ(FocusedControlId(*dialog), list);
    PressKey(*dialog, Qt::Key_Down);
    PressKey(*dialog, Qt::Key_Down);
    EXPECT_EQ(dialog->GetCurSel(list), 1);
    // Enter is the dialog's OK (the results dialog ignores it).
    dialog->commands.clear();
    PressKey(*dialog, Qt::Key_Return);
    EXPECT_EQ(dialog->commands, (std::vector<Command>{{IDOK, BN_CLICKED}}));
}

TEST_F(ProgramDialogKeyboardTest, EnterInTheAnalysisDialogStillPressesUpdate) {
    auto dialog = OpenWithLines("SIMULIER", analysis_dialog_ids::kFileList);
    EXPECT_EQ(FocusedControlId(*dialog), analysis_dialog_ids::PositionEdit(1));
    PressKey(*dialog, Qt::Key_Return);
    EXPECT_EQ(dialog->commands,
              (std::vector<Command>{{analysis_dialog_ids::kUpdateButton, BN_CLICKED}}));
    // Also from the file list with a selection.
    ASSERT_TRUE(PickItem(*dialog, analysis_dialog_ids::kFileList, 0));
    dialog->commands.clear();
    PressKey(*dialog, Qt::Key_Return);
    EXPECT_EQ(dialog->commands,
              (std::vector<Command>{{analysis_dialog_ids::kUpdateButton, BN_CLICKED}}));
}

}  // namespace
}  // namespace lemvo
