// Dialogs from templates: geometry in dialog units, controls, notifications,
// the keyboard interface, item access and modal runs, driven as a user would.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "platform/dialog_controls.h"
#include "platform/shade_control.h"
#include "resources/analysis_dialog_ids.h"
#include "resources/main_dialog_ids.h"
#include "resources/results_dialog_ids.h"
#include "tests/platform/dialog_fixture.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"

namespace lemvo {
namespace {

using testing::Command;
using testing::RecordingDialog;
using namespace lemvo::testing;

// The fixture installs the test templates through its resources_ member, hands out opened dialogs
// and tidies up afterwards. Googletest builds a new fixture for each test, so no dialog or
// resource state passes through it from one test to the next. Dialogs held in a test body are gone
// before TearDown runs, while the templates stay installed until the fixture itself is destroyed.
class DialogTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The modal scripts wait in a queue that outlives a single test.
        // ModalRunOfAMissingTemplateFailsAndTakesNoScript ends with one script still pending; left
        // there, it would be taken by the first modal run of a later test.
        ClearModalScripts();
        ProcessPendingDeletes();
    }

    // A created, shown and active dialog.
    std::unique_ptr<RecordingDialog> Open(const char* name = "PANEL") {
        // EXPECT is used here because the ASSERT macros return without a value and so do not
        // compile in a function that returns one. The recorded commands are not cleared, unlike in
        // a helper that fills lists first: tests that compare the whole command list right after
        // Open also check that opening raises no command.
        auto dialog = std::make_unique<RecordingDialog>(nullptr, name);
        EXPECT_TRUE(dialog->Create());
        dialog->Show(SW_SHOWNORMAL);
        EXPECT_TRUE(ActivateWindow(*dialog));
        return dialog;
    }

    // Its constructor parses the test script and puts it in place of the program's resources, and
    // its destructor passes null to end the replacement. It has to exist before Open runs, since
    // the template names "PANEL", "PLAIN" and "SHOWN" are looked up there.
    TestResources resources_;
};

// The base units come packed in one value: the horizontal unit in the low 16 bits, the vertical
// one in the high 16 bits.
int BaseX() {
    return GetDialogBaseUnits() & 0xFFFF;
}
int BaseY() {
    // The mask after the shift keeps just the 16 bits of the vertical unit, so that sign bits a
    // right shift may bring in cannot reach the result.
    return (GetDialogBaseUnits() >> 16) & 0xFFFF;
}

// A horizontal dialog unit is a quarter of the base unit, a vertical one an eighth. The product is
// formed first and divided last: 13 units at base 7 give 91, so 91 / 4 = 22 across and 91 / 8 = 11
// down. Dividing first would give 3 * 7 = 21 instead of 22.
TEST(DialogUnitsTest, ConvertWithTheBaseUnitsTruncating) {
    // One base serves for both directions in a row, so x and y differ just by the divisor, 4 or 8.
    // The row with 1 unit at base 6 shows that a small height may become 0 pixels.
    struct Row {
        int units;
        int base;
        int x;
        int y;
    };
    const Row rows[] = {
        {0, 8, 0, 0},      {4, 8, 8, 4}, {13, 7, 22, 11},    {12, 16, 48, 24},
        {45, 15, 168, 84}, {1, 6, 1, 0}, {325, 6, 487, 243}, {218, 13, 708, 354},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.units);
        EXPECT_EQ(DialogUnitsToPixelsX(row.units, row.base), row.x);
        EXPECT_EQ(DialogUnitsToPixelsY(row.units, row.base), row.y);
    }
}

// The horizontal unit is the average letter width, but at least a digit's
// width (rounded up), so fields sized for numbers hold them; the vertical unit
// the character height, but at least twice the horizontal one.
TEST(DialogUnitsTest, BaseUnitsFollowTheLetterDigitAndCharacterSizesOfTheFont) {
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int digits = metrics.horizontalAdvance(QStringLiteral("0123456789"));
    // Adding 26 before dividing by 52 rounds the letter average to the nearest pixel, and adding 9
    // before dividing by 10 rounds the digit average up. With 390 pixels of letters and 81 of
    // digits this is max(416 / 52, 90 / 10) = max(8, 9) = 9.
    EXPECT_EQ(BaseX(), std::max((letters + 26) / 52, (digits + 9) / 10));
    // With a horizontal unit of 9 and a character height of 16 the vertical unit is 18, not 16.
    EXPECT_EQ(BaseY(), std::max(metrics.height(), 2 * BaseX()));
    EXPECT_GT(BaseX(), 0);

    // A bigger font has bigger units.
    QFont big = font;
    // QFontMetrics reports pixels, so the bigger font is set by pixel size too; this replaces the
    // point size copied from the application font. Both halves of the packed value have to grow.
    big.setPixelSize(metrics.height() * 2);
    const std::int32_t bigUnits = DialogBaseUnitsOf(big);
    EXPECT_GT(bigUnits & 0xFFFF, BaseX());
    EXPECT_GT((bigUnits >> 16) & 0xFFFF, BaseY());
}

// Expected values repeat the integer arithmetic of the conversion, with the multiplication first,
// so they hold for whatever font the test machine has. With a horizontal unit of 7, the edit at x
// = 5 starts at 35 / 4 = 8 pixels and is 24 * 7 / 4 = 42 wide.
TEST_F(DialogTest, DialogAndControlsArePlacedInDialogUnits) {
    auto dialog = Open();
    const int bx = BaseX();
    const int by = BaseY();
    QWidget* window = dialog->Widget();
    // QWidget::size leaves out the window frame, so the template's 240 by 160 units measure the
    // area inside the caption and border.
    EXPECT_EQ(window->size(), QSize(240 * bx / 4, 160 * by / 8));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Test panel"));
    EXPECT_EQ(dialog->Control(kNarrowEdit)->geometry(),
              QRect(5 * bx / 4, 13 * by / 8, 24 * bx / 4, 12 * by / 8));
    EXPECT_EQ(dialog->Control(kButtonTwo)->geometry(),
              QRect(50 * bx / 4, 100 * by / 8, 40 * bx / 4, 14 * by / 8));
    // A drop-down list's template height includes its dropped list.
    QWidget* dropDown = dialog->Control(kDropDown);
    EXPECT_EQ(dropDown->pos(), QPoint(5 * bx / 4, 40 * by / 8));
    EXPECT_EQ(dropDown->width(), 80 * bx / 4);
    // The 45 units of the template cover the closed field together with the list that drops from
    // it. The closed field's own height depends on the widget style, so there is just an upper
    // bound for it.
    EXPECT_LT(dropDown->height(), 45 * by / 8);
}

// Create is called directly instead of Open, as the size is settled once the window is built. The
// expected units are taken from a font made with the family and point size in the template's FONT
// line; with the application font's units the dialog would get a different size wherever the two
// fonts measure differently.
TEST_F(DialogTest, DialogWithAFontOfItsOwnUsesThatFontsUnits) {
    auto dialog = std::make_unique<RecordingDialog>(nullptr, "SHOWN");
    ASSERT_TRUE(dialog->Create());
    QFont font(QStringLiteral("Sans Serif"), 16);
    const std::int32_t units = DialogBaseUnitsOf(font);
    EXPECT_EQ(dialog->Widget()->size(),
              QSize(100 * (units & 0xFFFF) / 4, 40 * ((units >> 16) & 0xFFFF) / 8));
}

TEST_F(DialogTest, ControlsAreRealWidgetsWithTheirTextsAndNames) {
    auto dialog = Open();
    // qobject_cast gives null for an object of another class, so the cast is itself the check of
    // the widget type. The ASSERT that follows stops the test before a null pointer is used.
    auto* edit = qobject_cast<QLineEdit*>(dialog->Control(kNarrowEdit));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    auto* combo = qobject_cast<QComboBox*>(dialog->Control(kDropDown));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_NE(qobject_cast<QListWidget*>(dialog->Control(kSortedList)), nullptr);
    auto* button = qobject_cast<QPushButton*>(dialog->Control(kButtonOne));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("One"));
    EXPECT_NE(qobject_cast<QRadioButton*>(dialog->Control(kRadioOne)), nullptr);

    auto* left = qobject_cast<QLabel*>(dialog->Control(kStaticLeft));
    auto* centre = qobject_cast<QLabel*>(dialog->Control(kStaticCentre));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(left->text(), QStringLiteral("Left"));
    // The alignment is a set of flags that may hold a vertical part as well, so a single bit is
    // tested instead of comparing the whole value.
    EXPECT_TRUE(left->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(centre->alignment() & Qt::AlignHCenter);

    struct ShadeRow {
        int id;
        std::uint32_t kind;
        QFrame::Shape shape;
    };
    for (const ShadeRow& row : {ShadeRow{kPanel, SHADE_PANEL, QFrame::StyledPanel},
                                ShadeRow{kHorizontalLine, SHADE_HLINE, QFrame::HLine},
                                ShadeRow{kVerticalLine, SHADE_VLINE, QFrame::VLine}}) {
        // The shades are checked as ShadeControl for their Kind, and through the QFrame shape for
        // how they are drawn. The row id is printed on failure because the three rows share these
        // lines.
        auto* shade = dynamic_cast<ShadeControl*>(dialog->Control(row.id));
        ASSERT_NE(shade, nullptr) << row.id;
        EXPECT_EQ(shade->Kind(), row.kind);
        EXPECT_EQ(shade->frameShape(), row.shape);
        // Behind the other controls, and the mouse goes through to them.
        EXPECT_TRUE(shade->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // Qt keeps sibling widgets in the parent's child list from bottom to top. The panel comes
    // after the edit in the template, so its lower index here shows that it was moved behind the
    // edit; left in template order it would lie on top of the controls it surrounds.
    const QObjectList& children = dialog->Widget()->children();
    EXPECT_LT(children.indexOf(dialog->Control(kPanel)), children.indexOf(edit));

    // Fields are named after the text that labels them.
    struct NameRow {
        int id;
        const char* name;
    };
    // The rows cover labels in different places. "Component" stands after its drop-down list in
    // the template but directly above it on the dialog, and "001" follows its radio button and
    // lies to the right of it. Taking the nearest label before a control in the template would
    // name these two "Long:" and "Commands".
    for (const NameRow& row : {NameRow{kNarrowEdit, "Name:"}, NameRow{kWideEdit, "Long:"},
                               NameRow{kDropDown, "Component"}, NameRow{kSortedList, "Files:"},
                               NameRow{kRadioOne, "001"}}) {
        EXPECT_EQ(dialog->Control(row.id)->accessibleName().toStdString(), row.name) << row.id;
    }
}

TEST_F(DialogTest, TabMovesAlongTheTabStopsInTemplateOrder) {
    auto dialog = Open();
    // The first tab stop has the focus when the dialog opens.
    EXPECT_EQ(FocusedControlId(*dialog), kNarrowEdit);
    const std::vector<int> forward = {kWideEdit,    kDropDown, kPlainList, kButtonOne, kButtonTwo,
                                      kButtonThree, kRadioOne, kRadioTwo,  kNarrowEdit};
    // Nine presses go once around: the sorted and the silent list have no tab stop and are passed
    // over, and after the second radio button the focus wraps to the narrow edit it started from.
    for (const int expected : forward) {
        PressKey(*dialog, Qt::Key_Tab);
        EXPECT_EQ(FocusedControlId(*dialog), expected);
    }
    const std::vector<int> backward = {kRadioTwo, kRadioOne, kButtonThree};
    for (const int expected : backward) {
        // Qt delivers Shift+Tab as the separate key Backtab with the shift modifier, so that is
        // what is sent here.
        PressKey(*dialog, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(FocusedControlId(*dialog), expected);
    }
    // Tab itself never reaches the dialog's command handler; the drop-down
    // list tells of its focus.
    for (const Command& command : dialog->commands) {
        EXPECT_EQ(command.id, kDropDown);
        EXPECT_TRUE(command.code == CBN_SETFOCUS || command.code == CBN_KILLFOCUS);
    }
    // Exactly one pair is expected: the forward round enters and leaves the drop-down list once,
    // and the three backward steps end on button Three before they reach it again.
    EXPECT_EQ(dialog->CodesOf(kDropDown), (std::vector<int>{CBN_SETFOCUS, CBN_KILLFOCUS}));
}

// A group runs from one control with WS_GROUP to the next. The label "Commands" opens this one and
// the label "001" opens the following one, so the second radio button lies outside although it is
// a tab stop.
TEST_F(DialogTest, ArrowKeysMoveWithinTheGroupOfAButton) {
    auto dialog = Open();
    ASSERT_TRUE(FocusControl(*dialog, kButtonOne));
    struct Row {
        Qt::Key key;
        int expected;
    };
    // The group of "Commands": One, Two, Three and the first radio button.
    const Row rows[] = {{Qt::Key_Right, kButtonTwo}, {Qt::Key_Down, kButtonThree},
                        {Qt::Key_Right, kRadioOne},  {Qt::Key_Down, kButtonOne},
                        {Qt::Key_Left, kRadioOne},   {Qt::Key_Up, kButtonThree}};
    // Right and Down go forward, Left and Up go back, and both directions wrap. The rows build on
    // each other: Down from the first radio button returns to One, and Left from One goes back to
    // that radio button.
    for (const Row& row : rows) {
        PressKey(*dialog, row.key);
        EXPECT_EQ(FocusedControlId(*dialog), row.expected);
    }
    // An edit keeps the arrows for its caret.
    ASSERT_TRUE(FocusControl(*dialog, kWideEdit));
    PressKey(*dialog, Qt::Key_Right);
    EXPECT_EQ(FocusedControlId(*dialog), kWideEdit);
    // An empty record shows that moving the focus onto a button is no click, also for a radio
    // button, and that an edit does not report gaining the focus.
    EXPECT_TRUE(dialog->commands.empty());
}

TEST_F(DialogTest, EditNotifiesUpdateThenChangeForTypedAndProgramText) {
    auto dialog = Open();
    std::vector<std::string> textsSeen;
    // RecordingDialog calls this after it has recorded the command, from inside the notification.
    // Reading the text there shows that the edit already holds the new text at EN_CHANGE: typing
    // "12" is seen as "1" and then "12".
    dialog->onCommand = [&](int id, int code) {
        if (id == kWideEdit && code == EN_CHANGE) {
            textsSeen.push_back(dialog->GetDlgItemText(kWideEdit, 20));
        }
    };
    ASSERT_TRUE(TypeText(*dialog, kWideEdit, "12"));
    EXPECT_EQ(dialog->CodesOf(kWideEdit),
              (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(textsSeen, (std::vector<std::string>{"1", "12"}));

    // Set by the program: both notifications before SetDlgItemText returns,
    // also when the text stays the same.
    dialog->commands.clear();
    dialog->SetDlgItemText(kWideEdit, "7.5");
    EXPECT_EQ(dialog->commands,
              (std::vector<Command>{{kWideEdit, EN_UPDATE}, {kWideEdit, EN_CHANGE}}));
    dialog->SetDlgItemText(kWideEdit, "7.5");
    // The first setting left two codes and this one adds two more although the text is equal. A
    // handler that sets the text of its own edit would therefore be called again each time.
    EXPECT_EQ(dialog->CodesOf(kWideEdit).size(), 4u);
    EXPECT_EQ(textsSeen.back(), "7.5");

    // Deleting is a change too.
    dialog->commands.clear();
    // Emptying the field counts as a single change: the three characters of "7.5" go with one pair
    // of notifications, not three.
    ASSERT_TRUE(ClearText(*dialog, kWideEdit));
    EXPECT_EQ(dialog->CodesOf(kWideEdit), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(dialog->GetDlgItemText(kWideEdit, 20), "");
}

TEST_F(DialogTest, EditWithoutAutoScrollStopsTypingAtItsVisibleWidth) {
    auto dialog = Open();
    // The cast to DialogEdit is needed for TextRoom, the width the edit measures typed text
    // against.
    auto* narrow = dynamic_cast<DialogEdit*>(dialog->Control(kNarrowEdit));
    ASSERT_NE(narrow, nullptr);
    const std::string typed = "0123456789012345678901234567890123456789";
    // The template starts this edit with "abc", which would take up part of the room. Clearing
    // notifies as well, so the record is emptied afterwards to make the count below cover the
    // typing alone.
    ASSERT_TRUE(ClearText(*dialog, kNarrowEdit));
    dialog->commands.clear();
    ASSERT_TRUE(TypeText(*dialog, kNarrowEdit, typed));
    const QString kept = narrow->text();
    ASSERT_GT(kept.size(), 0);
    ASSERT_LT(kept.size(), static_cast<qsizetype>(typed.size()));
    EXPECT_EQ(kept.toStdString(), typed.substr(0, static_cast<std::size_t>(kept.size())));
    // What stands fits; one more character would not.
    const QFontMetrics metrics = narrow->fontMetrics();
    // The two checks together fix the stopping point exactly for whatever font is in use: the kept
    // text is no wider than the room, and with the next typed character it is wider.
    EXPECT_LE(metrics.horizontalAdvance(kept), narrow->TextRoom());
    EXPECT_GT(metrics.horizontalAdvance(kept + QChar(typed[static_cast<std::size_t>(kept.size())])),
              narrow->TextRoom());
    // Only the characters taken notify.
    EXPECT_EQ(dialog->CodesOf(kNarrowEdit).size(), 2 * static_cast<std::size_t>(kept.size()));

    // The auto-scrolling edit takes everything.
    ASSERT_TRUE(TypeText(*dialog, kWideEdit, typed));
    EXPECT_EQ(dialog->GetDlgItemText(kWideEdit, 100), typed);

    // A text the program sets stays whole, and can still be shortened.
    dialog->SetDlgItemText(kNarrowEdit, typed);
    EXPECT_EQ(dialog->GetDlgItemText(kNarrowEdit, 100), typed);
    PressKey(narrow, Qt::Key_End);
    // The program's 40 characters are wider than the field, and after Backspace the remaining 39
    // may still be. The width limit must therefore refuse growth only; a check on the resulting
    // width alone would refuse this deletion and leave the user with a text that cannot be
    // shortened.
    PressKey(narrow, Qt::Key_Backspace);
    EXPECT_EQ(dialog->GetDlgItemText(kNarrowEdit, 100), typed.substr(0, typed.size() - 1));
}

TEST_F(DialogTest, DropDownListNotifiesUserPicksOnly) {
    auto dialog = Open();
    for (const char* name : {"Illite", "Smectite", "Chlorite"}) {
        // A plain QComboBox makes the first item added to an empty list its current one. The
        // dialog's list must not, so that -1 can tell the program that nothing has been picked
        // yet.
        dialog->AddString(kDropDown, name);
    }
    // Adding selects nothing, and the program's selection raises nothing.
    EXPECT_EQ(dialog->GetCurSel(kDropDown), -1);
    dialog->SetCurSel(kDropDown, 1);
    EXPECT_EQ(dialog->GetCurSel(kDropDown), 1);
    EXPECT_EQ(dialog->GetDlgItemText(kDropDown, 20), "Smectite");
    EXPECT_TRUE(dialog->commands.empty());

    // The order matters to a handler: the list has closed before CBN_SELCHANGE arrives. The
    // selection goes from 1 to 2, so there is a real change to report.
    ASSERT_TRUE(PickItem(*dialog, kDropDown, 2));
    EXPECT_EQ(dialog->CodesOf(kDropDown),
              (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE}));
    EXPECT_EQ(dialog->GetCurSel(kDropDown), 2);

    // Arrow keys on the closed list pick too.
    dialog->commands.clear();
    PressKey(dialog->Control(kDropDown), Qt::Key_Up);
    EXPECT_EQ(dialog->CodesOf(kDropDown), (std::vector<int>{CBN_SELCHANGE}));
    EXPECT_EQ(dialog->GetCurSel(kDropDown), 1);

    dialog->commands.clear();
    // Opening the list and closing it without a pick gives the same two codes as a pick does, but
    // no CBN_SELCHANGE, and the selection stays at 1.
    ASSERT_TRUE(DropDownAndClose(*dialog, kDropDown));
    EXPECT_EQ(dialog->CodesOf(kDropDown), (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP}));
    EXPECT_EQ(dialog->GetCurSel(kDropDown), 1);

    // Leaving and entering the list.
    dialog->commands.clear();
    PressKey(*dialog, Qt::Key_Tab);
    PressKey(*dialog, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(dialog->CodesOf(kDropDown), (std::vector<int>{CBN_KILLFOCUS, CBN_SETFOCUS}));
}

TEST_F(DialogTest, ListBoxNotifiesClicksArrowsAndDoubleClicks) {
    auto dialog = Open();
    // The silent list gets the same items as the plain one, so the clicks near the end of the test
    // have real lines to land on and their silence comes from the missing style.
    for (const char* name : {"a.pks", "b.pks", "c.pks"}) {
        dialog->AddString(kPlainList, name);
        dialog->AddString(kSilentList, name);
    }
    EXPECT_EQ(dialog->GetCurSel(kPlainList), -1);

    ASSERT_TRUE(PickItem(*dialog, kPlainList, 1));
    EXPECT_EQ(dialog->CodesOf(kPlainList), (std::vector<int>{LBN_SELCHANGE}));
    EXPECT_EQ(dialog->GetCurSel(kPlainList), 1);
    // A click on the selected item changes nothing.
    ASSERT_TRUE(PickItem(*dialog, kPlainList, 1));
    EXPECT_EQ(dialog->CodesOf(kPlainList).size(), 1u);

    PressKey(dialog->Control(kPlainList), Qt::Key_Down);
    EXPECT_EQ(dialog->CodesOf(kPlainList), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE}));
    EXPECT_EQ(dialog->GetCurSel(kPlainList), 2);
    PressKey(dialog->Control(kPlainList), Qt::Key_Down);  // at the end: no change
    EXPECT_EQ(dialog->CodesOf(kPlainList).size(), 2u);

    dialog->commands.clear();
    // The selection is on item 2, so the first click of the double click moves it to item 0 and
    // reports LBN_SELCHANGE before LBN_DBLCLK.
    ASSERT_TRUE(DoubleClickItem(*dialog, kPlainList, 0));
    EXPECT_EQ(dialog->CodesOf(kPlainList), (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));
    EXPECT_EQ(dialog->GetCurSel(kPlainList), 0);

    dialog->commands.clear();
    // The record was emptied just before, so the empty check at the end of the test covers this
    // selection by the program as well as the list without LBS_NOTIFY.
    dialog->SetCurSel(kPlainList, 2);
    EXPECT_EQ(dialog->GetCurSel(kPlainList), 2);
    // A list box without LBS_NOTIFY tells nothing.
    ASSERT_TRUE(PickItem(*dialog, kSilentList, 2));
    ASSERT_TRUE(DoubleClickItem(*dialog, kSilentList, 1));
    EXPECT_EQ(dialog->GetCurSel(kSilentList), 1);
    EXPECT_TRUE(dialog->commands.empty());
}

TEST_F(DialogTest, RadioButtonClickNotifiesAndChangesNothing) {
    auto dialog = Open();
    ASSERT_TRUE(ClickButton(*dialog, kRadioOne));
    EXPECT_EQ(dialog->commands, (std::vector<Command>{{kRadioOne, BN_CLICKED}}));
    // A QRadioButton normally checks itself when clicked. BS_RADIOBUTTON leaves that to the
    // program, so the click arrives as a command and the state stays as it was.
    EXPECT_EQ(dialog->IsDlgButtonChecked(kRadioOne), BST_UNCHECKED);

    // Only the program sets the check; the buttons are independent switches.
    dialog->CheckDlgButton(kRadioOne, BST_CHECKED);
    // Qt by default lets just one radio button under the same parent be checked. Both staying
    // checked shows that this exclusion does not apply to the dialog's buttons.
    dialog->CheckDlgButton(kRadioTwo, BST_CHECKED);
    EXPECT_EQ(dialog->IsDlgButtonChecked(kRadioOne), BST_CHECKED);
    EXPECT_EQ(dialog->IsDlgButtonChecked(kRadioTwo), BST_CHECKED);
    ASSERT_TRUE(ClickButton(*dialog, kRadioOne));
    EXPECT_EQ(dialog->IsDlgButtonChecked(kRadioOne), BST_CHECKED);
    PressKey(dialog->Control(kRadioTwo), Qt::Key_Space);
    EXPECT_EQ(dialog->IsDlgButtonChecked(kRadioTwo), BST_CHECKED);
    dialog->CheckDlgButton(kRadioOne, BST_UNCHECKED);
    EXPECT_EQ(dialog->IsDlgButtonChecked(kRadioOne), BST_UNCHECKED);
    // The two clicks and the Space key account for the three commands; the CheckDlgButton calls in
    // between add none.
    EXPECT_EQ(dialog->commands,
              (std::vector<Command>{
                  {kRadioOne, BN_CLICKED}, {kRadioOne, BN_CLICKED}, {kRadioTwo, BN_CLICKED}}));
}

TEST_F(DialogTest, PushButtonClickNotifies) {
    auto dialog = Open();
    ASSERT_TRUE(ClickButton(*dialog, kButtonThree));
    EXPECT_EQ(dialog->commands, (std::vector<Command>{{kButtonThree, BN_CLICKED}}));
    EXPECT_EQ(FocusedControlId(*dialog), kButtonThree);
}

TEST_F(DialogTest, SortedListInsertsWithoutRegardToCaseThenByCode) {
    auto dialog = Open();
    struct Row {
        const char* text;
        int index;  // where it goes
    };
    const Row rows[] = {
        {"  0.052  14.200  10.000", 0},
        {"  0.013  14.100  10.100", 0},
        {"  0.020  14.300   9.900", 1},
        {"beta", 3},
        {"Alpha", 3},
        {"alpha", 4},
        {"GAMMA", 6},
        {"_x", 3},
    };
    // The expected index is the place at the moment of insertion, so the row order counts. "beta"
    // goes to 3 behind the three number lines, "Alpha" then takes 3 and pushes it to 4. "alpha"
    // equals "Alpha" without case and follows it at 4, because the code of 'A' is below that of
    // 'a'. "_x" goes before "Alpha", as '_' has a lower code than the small 'a'; compared in
    // capitals it would come after.
    for (const Row& row : rows) {
        EXPECT_EQ(dialog->AddString(kSortedList, row.text), row.index) << row.text;
    }
    std::vector<std::string> texts;
    for (int i = 0; i < dialog->GetCount(kSortedList); ++i) {
        texts.push_back(dialog->GetText(kSortedList, i));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"  0.013  14.100  10.100", "  0.020  14.300   9.900",
                                               "  0.052  14.200  10.000", "_x", "Alpha", "alpha",
                                               "beta", "GAMMA"}));

    // An unsorted list keeps the order of adding.
    EXPECT_EQ(dialog->AddString(kPlainList, "b"), 0);
    EXPECT_EQ(dialog->AddString(kPlainList, "a"), 1);
    EXPECT_EQ(dialog->GetText(kPlainList, 1), "a");
}

TEST_F(DialogTest, ListOperationsAndUnknownIds) {
    auto dialog = Open();
    // List boxes and drop-down lists share these calls and must answer alike, so one body runs for
    // both kinds.
    for (const int id : {kPlainList, kDropDown}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(dialog->GetCount(id), 0);
        EXPECT_EQ(dialog->GetCurSel(id), -1);
        dialog->AddString(id, "one");
        dialog->AddString(id, "two");
        EXPECT_EQ(dialog->GetCount(id), 2);
        EXPECT_EQ(dialog->GetText(id, 1), "two");
        // With two items, index 2 is the first one past the end. It and -1 read as an empty text,
        // so an empty result does not tell a bad index from an empty line.
        EXPECT_EQ(dialog->GetText(id, 2), "");
        EXPECT_EQ(dialog->GetText(id, -1), "");
        dialog->SetCurSel(id, 1);
        EXPECT_EQ(dialog->GetCurSel(id), 1);
        dialog->SetCurSel(id, 4);  // out of range: no selection
        EXPECT_EQ(dialog->GetCurSel(id), -1);
        // A selection is made before the reset so that the -1 afterwards shows the reset dropping
        // it; the selection was already gone after the out-of-range index.
        dialog->SetCurSel(id, 0);
        dialog->ResetContent(id);
        EXPECT_EQ(dialog->GetCount(id), 0);
        EXPECT_EQ(dialog->GetCurSel(id), -1);
    }
    constexpr int kNoSuchId = 999;
    dialog->SetDlgItemText(kNoSuchId, "x");
    EXPECT_EQ(dialog->GetDlgItemText(kNoSuchId, 20), "");
    EXPECT_EQ(dialog->AddString(kNoSuchId, "x"), -1);
    EXPECT_EQ(dialog->GetCurSel(kNoSuchId), -1);
    EXPECT_EQ(dialog->IsDlgButtonChecked(kNoSuchId), BST_UNCHECKED);
    EXPECT_EQ(dialog->Control(kNoSuchId), nullptr);
    EXPECT_TRUE(dialog->commands.empty());
}

// Each control answers only what it holds: asked for another kind's items,
// text or check it changes nothing and reads as empty, -1 or unchecked.
TEST_F(DialogTest, ItemAccessOfAnotherKindChangesAndReadsNothing) {
    auto dialog = Open();
    struct Row {
        int id;
        const char* text;  // the text it shows; nullptr: it has none of its own
        bool items;        // a list box or a drop-down list
        bool check;        // a radio button
    };
    const Row rows[] = {
        {kNarrowEdit, "abc", false, false}, {kDropDown, nullptr, true, false},
        {kPlainList, nullptr, true, false}, {kButtonOne, "One", false, false},
        {kRadioOne, "", false, true},       {kStaticLeft, "Left", false, false},
        {kPanel, nullptr, false, false},    {kVerticalLine, nullptr, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // These calls must leave the control as it is; the text check at the end of the loop would
        // notice if "item" had replaced "abc" or "One".
        if (!row.items) {
            EXPECT_EQ(dialog->AddString(row.id, "item"), -1);
            dialog->SetCurSel(row.id, 0);
            dialog->ResetContent(row.id);
            EXPECT_EQ(dialog->GetCount(row.id), 0);
            EXPECT_EQ(dialog->GetCurSel(row.id), -1);
            EXPECT_EQ(dialog->GetText(row.id, 0), "");
        }
        if (!row.check) {
            dialog->CheckDlgButton(row.id, BST_CHECKED);
            EXPECT_EQ(dialog->IsDlgButtonChecked(row.id), BST_UNCHECKED);
        }
        // Text is set just where the control has none of its own to show, and it must still read
        // as empty. Setting it on the edit would raise EN_UPDATE and EN_CHANGE and break the final
        // check for an empty record.
        if (row.text == nullptr) {
            dialog->SetDlgItemText(row.id, "text");
        }
        EXPECT_EQ(dialog->GetDlgItemText(row.id, 20), row.text != nullptr ? row.text : "");
    }
    EXPECT_TRUE(dialog->commands.empty());
}

// The size counts the closing null as a Windows buffer does: 7 is enough for the six letters of
// "abcdef", 6 gives "abcde", and 1 and 0 give nothing. It counts characters, not UTF-8 bytes: size
// 3 returns two letters of the accented text although they take four bytes.
TEST_F(DialogTest, GetDlgItemTextReadsAtMostOneLessThanTheBuffer) {
    auto dialog = Open();
    struct Row {
        const char* text;
        int bufferSize;
        const char* read;
    };
    const Row rows[] = {
        {"abcdef", 20, "abcdef"},
        {"abcdef", 7, "abcdef"},
        {"abcdef", 6, "abcde"},
        {"abcdef", 4, "abc"},
        {"abcdef", 1, ""},
        {"abcdef", 0, ""},
        {"\u00C5\u00DF\u00D8", 3, "\u00C5\u00DF"},
        {"12345678901234567890123", 20, "1234567890123456789"},
    };
    for (const Row& row : rows) {
        dialog->SetDlgItemText(kWideEdit, row.text);
        EXPECT_EQ(dialog->GetDlgItemText(kWideEdit, row.bufferSize), row.read)
            << row.text << " / " << row.bufferSize;
    }
    // Labels and buttons read and write the same way.
    dialog->SetDlgItemText(kStaticLeft, "0.401");
    EXPECT_EQ(dialog->GetDlgItemText(kStaticLeft, 20), "0.401");
    EXPECT_EQ(qobject_cast<QLabel*>(dialog->Control(kStaticLeft))->text(), QStringLiteral("0.401"));
    EXPECT_EQ(dialog->GetDlgItemText(kButtonOne, 20), "One");
}

// Both Two and Three are default push buttons in "PANEL"; Two comes first in the template and gets
// Enter from the edit, the list and the radio button. A focused push button takes Enter itself,
// default or not.
TEST_F(DialogTest, EnterPressesTheFocusedButtonElseTheFirstDefaultButton) {
    auto dialog = Open();
    struct Row {
        int focus;
        Qt::Key key;
        Command expected;
    };
    const Row rows[] = {
        {kButtonOne, Qt::Key_Return, {kButtonOne, BN_CLICKED}},
        {kButtonThree, Qt::Key_Enter, {kButtonThree, BN_CLICKED}},
        {kNarrowEdit, Qt::Key_Return, {kButtonTwo, BN_CLICKED}},
        {kPlainList, Qt::Key_Return, {kButtonTwo, BN_CLICKED}},
        {kRadioOne, Qt::Key_Return, {kButtonTwo, BN_CLICKED}},
        {kNarrowEdit, Qt::Key_Escape, {IDCANCEL, BN_CLICKED}},
        {kButtonOne, Qt::Key_Escape, {IDCANCEL, BN_CLICKED}},
    };
    // One dialog serves for all rows. It stays open after Escape because passOn is false, so
    // IDCANCEL is recorded without reaching the framework's response that would close it.
    for (const Row& row : rows) {
        dialog->commands.clear();
        ASSERT_TRUE(FocusControl(*dialog, row.focus));
        PressKey(*dialog, row.key);
        EXPECT_EQ(dialog->commands, (std::vector<Command>{row.expected})) << row.focus;
    }
    // Without a default push button Enter sends IDOK.
    auto plain = Open("PLAIN");
    ASSERT_TRUE(FocusControl(*plain, 11));
    PressKey(*plain, Qt::Key_Return);
    EXPECT_EQ(plain->commands, (std::vector<Command>{{IDOK, BN_CLICKED}}));
}

TEST_F(DialogTest, KeyUpsAddressedToTheDialogItselfReachItsMessages) {
    auto dialog = Open();
    // The messages carry Windows virtual key codes, which for letters and digits equal the codes
    // of the capital letter and the digit: 0x41 for A, 0x35 for 5.
    PressKey(dialog->Widget(), Qt::Key_A);
    PressKey(dialog->Widget(), Qt::Key_5);
    EXPECT_EQ(dialog->keyUps, (std::vector<WPARAM>{0x41, 0x35}));
    // Keys typed into a control stay with it.
    ASSERT_TRUE(TypeText(*dialog, kWideEdit, "7"));
    // Qt offers a key event that a widget ignores to its parent, and a push button has no use for
    // B. The count staying at 2 shows that such a key does not climb to the dialog's own messages.
    PressKey(dialog->Control(kButtonOne), Qt::Key_B);
    EXPECT_EQ(dialog->keyUps.size(), 2u);
}

TEST_F(DialogTest, ModelessCreationBuildsTheControlsBeforeSetup) {
    // The probe notes the state of the window from inside SetupWindow. Its flags start with the
    // opposite of the expected values, so the test also fails if SetupWindow is not called.
    struct Probe : RecordingDialog {
        using RecordingDialog::RecordingDialog;
        void SetupWindow() override {
            RecordingDialog::SetupWindow();
            editAtSetup = Control(kNarrowEdit) != nullptr;
            visibleAtSetup = Widget()->isVisible();
            SetDlgItemText(kWideEdit, "set up");
        }
        bool editAtSetup = false;
        bool visibleAtSetup = true;
    };
    Probe dialog(nullptr, "panel");  // template names match without regard to case
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.setups, 1);
    EXPECT_TRUE(dialog.editAtSetup);
    EXPECT_FALSE(dialog.visibleAtSetup);
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_NE(dialog.HWindow, 0u);
    EXPECT_EQ(dialog.GetDlgItemText(kWideEdit, 20), "set up");
    // Without WS_VISIBLE the dialog waits to be shown.
    EXPECT_FALSE(dialog.Widget()->isVisible());
    // A second Create reports success without building again: the setup count stays at 1, so texts
    // set during setup are not overwritten.
    EXPECT_TRUE(dialog.Create());  // once only
    EXPECT_EQ(dialog.setups, 1);

    RecordingDialog shown(nullptr, "SHOWN");
    ASSERT_TRUE(shown.Create());
    EXPECT_TRUE(shown.Widget()->isVisible());

    RecordingDialog missing(nullptr, "NO_SUCH_DIALOG");
    // A template that cannot be found makes Create fail before SetupWindow, and leaves neither a
    // widget nor a window handle behind.
    EXPECT_FALSE(missing.Create());
    EXPECT_EQ(missing.Widget(), nullptr);
    EXPECT_EQ(missing.HWindow, 0u);
    EXPECT_EQ(missing.setups, 0);
}

TEST_F(DialogTest, ModelessCloseCommandGoesThroughTheCloseCheck) {
    // The first close is refused and the second allowed. The counter shows that CanClose is asked
    // once per attempt, and that a refusal leaves the window in place for another try.
    struct Guarded : RecordingDialog {
        using RecordingDialog::RecordingDialog;
        bool CanClose() override {
            ++asked;
            return allow;
        }
        int asked = 0;
        bool allow = false;
    };
    Guarded dialog(nullptr, "PANEL");
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOWNORMAL);
    CloseFromFrame(dialog);
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_NE(dialog.Widget(), nullptr);
    dialog.allow = true;
    CloseFromFrame(dialog);
    EXPECT_EQ(dialog.asked, 2);
    EXPECT_EQ(dialog.Widget(), nullptr);
    EXPECT_EQ(dialog.HWindow, 0u);
    // The close command is no command of the dialog's.
    EXPECT_TRUE(dialog.commands.empty());
}

TEST_F(DialogTest, ModalRunEndsWithTheResultOfEndDialog) {
    RecordingDialog dialog(nullptr, "PANEL");
    bool ran = false;
    // Execute does not return until the run ends, so what the user does has to be queued
    // beforehand. The script is called once the dialog is up, and its checks run inside Execute.
    PushModalScript([&](TDialog& running) {
        ran = true;
        EXPECT_EQ(&running, &dialog);
        EXPECT_TRUE(running.IsModal());
        EXPECT_TRUE(running.Widget()->isVisible());
        EXPECT_TRUE(running.Widget()->isActiveWindow());
        EXPECT_EQ(dialog.setups, 1);
        EXPECT_TRUE(TypeText(running, kWideEdit, "42"));
        running.EndDialog(7);
    });
    EXPECT_EQ(dialog.Execute(), 7);
    // Without this flag the checks inside the script could be skipped unnoticed if the script were
    // not called.
    EXPECT_TRUE(ran);
    // Two typed characters with two notifications each make four codes; the object and its record
    // outlive the window.
    EXPECT_EQ(dialog.CodesOf(kWideEdit).size(), 4u);
    // The window goes when the run ends; the object stays.
    EXPECT_EQ(dialog.Widget(), nullptr);
    EXPECT_EQ(dialog.HWindow, 0u);
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_EQ(PendingModalScripts(), 0);
}

TEST_F(DialogTest, ModalRunEndings) {
    // Each row gives the user's action, whether commands reach the framework's response, the value
    // Execute must return and the exact commands recorded. The frame's close, WM_CLOSE and
    // CloseWindow give IDCANCEL as the result without a command, while Escape and Enter arrive as
    // commands first.
    struct Row {
        const char* what;
        bool passOn;  // the framework's OK and Cancel response
        std::function<void(RecordingDialog&)> act;
        int result;
        std::vector<Command> commands;
    };
    const std::vector<Row> rows = {
        {"close command", false, [](RecordingDialog& d) { CloseFromFrame(d); }, IDCANCEL, {}},
        {"close command, framework response",
         true,
         [](RecordingDialog& d) { CloseFromFrame(d); },
         IDCANCEL,
         {}},
        {"WM_CLOSE",
         false,
         [](RecordingDialog& d) { SendMessage(d.HWindow, WM_CLOSE, 0, 0); },
         IDCANCEL,
         {}},
        {"Escape, program's response",
         false,
         [](RecordingDialog& d) {
             PressKey(d, Qt::Key_Escape);
             EXPECT_TRUE(d.Widget()->isVisible());  // ignored: the run goes on
             // With passOn false nothing acts on the recorded IDCANCEL, so the program has to end
             // the run itself. The result 5 differs from IDCANCEL and shows which of the two ended
             // it.
             d.EndDialog(5);
         },
         5,
         {{IDCANCEL, BN_CLICKED}}},
        {"Escape, framework response",
         true,
         [](RecordingDialog& d) { PressKey(d, Qt::Key_Escape); },
         IDCANCEL,
         {{IDCANCEL, BN_CLICKED}}},
        // PLAIN has no default push button: Enter sends IDOK.
        {"Enter, framework response",
         true,
         [](RecordingDialog& d) { PressKey(d, Qt::Key_Return); },
         IDOK,
         {{IDOK, BN_CLICKED}}},
        {"CloseWindow", false, [](RecordingDialog& d) { d.CloseWindow(); }, IDCANCEL, {}},
        {"script that does not end the run", false, [](RecordingDialog&) {}, IDCANCEL, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingDialog dialog(nullptr, "PLAIN");
        dialog.passOn = row.passOn;
        // The script ignores its TDialog argument and uses the local dialog, because the actions
        // take a RecordingDialog. Capturing by reference is enough, as the script runs within the
        // Execute call below, while the row and the dialog exist.
        PushModalScript([&](TDialog&) { row.act(dialog); });
        EXPECT_EQ(dialog.Execute(), row.result);
        EXPECT_EQ(dialog.commands, row.commands);
        EXPECT_EQ(dialog.Widget(), nullptr);
    }
}

TEST_F(DialogTest, NestedModalRunsTakeTheScriptsInTurn) {
    RecordingDialog outer(nullptr, "PANEL");
    std::vector<std::string> order;
    // Scripts are taken in the order they were pushed: the outer run takes this one, and the inner
    // Execute, called from inside it, takes the next. The results 3 and 4 differ so that neither
    // run can return the other's value unnoticed.
    PushModalScript([&](TDialog& dialog) {
        order.push_back("outer");
        RecordingDialog inner(&dialog, "PLAIN");
        EXPECT_EQ(inner.Execute(), 3);
        EXPECT_TRUE(dialog.Widget()->isVisible());
        dialog.EndDialog(4);
    });
    PushModalScript([&](TDialog& dialog) {
        order.push_back("inner");
        EXPECT_EQ(dialog.TemplateName(), "PLAIN");
        dialog.EndDialog(3);
    });
    EXPECT_EQ(outer.Execute(), 4);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(DialogTest, ModalRunOfAMissingTemplateFailsAndTakesNoScript) {
    RecordingDialog dialog(nullptr, "NO_SUCH_DIALOG");
    PushModalScript([](TDialog& d) { d.EndDialog(0); });
    // A run that cannot start returns -1, which keeps it apart from the 0 the script would have
    // given. The script remains queued for TearDown to clear.
    EXPECT_EQ(dialog.Execute(), -1);
    EXPECT_EQ(PendingModalScripts(), 1);
}

TEST_F(DialogTest, ProgramTextsKeepTheirCharacters) {
    auto dialog = Open();
    // Characters outside ASCII go through a label, an edit and a list. The label is compared with
    // a QString made from the UTF-8 bytes, which catches a text that is wrong on the screen but
    // reads back unchanged.
    const std::string text = "Could\u00B4nt \u00C5 \u00DF \u00D8";
    dialog->SetDlgItemText(kStaticLeft, text);
    dialog->SetDlgItemText(kWideEdit, text);
    dialog->AddString(kPlainList, text);
    EXPECT_EQ(qobject_cast<QLabel*>(dialog->Control(kStaticLeft))->text(),
              QString::fromUtf8(text.c_str()));
    EXPECT_EQ(dialog->GetDlgItemText(kWideEdit, 100), text);
    EXPECT_EQ(dialog->GetText(kPlainList, 0), text);
}

// Adds a directory full of near matches to the dialog fixture. The member directory_ is
// constructed before SetUp runs, so the relative names used there land in the temporary directory.
class DirListTest : public DialogTest {
  protected:
    void SetUp() override {
        // The names probe the edges of "*.pks": different case, an empty part before the dot,
        // "pks" without a dot and "x.pks.bak" with something after the ending. The last two must
        // not match.
        for (const char* name : {"b.pks", "A.PKS", "a2.Pks", "c.txt", "pks", "x.pks.bak", ".pks"}) {
            std::ofstream(name) << "0\n";
        }
        // A directory, and a link that leads to one, have matching names but must stay out of the
        // list; a link to a file counts as a file and is listed as "alias.pks".
        std::filesystem::create_directory("dir.pks");
        std::filesystem::create_directory_symlink("dir.pks", "link.pks");
        std::filesystem::create_symlink("b.pks", "alias.pks");
    }

    std::vector<std::string> Listed(const RecordingDialog& dialog, int id) {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.GetCount(id); ++i) {
            names.push_back(dialog.GetText(id, i));
        }
        return names;
    }

    TempWorkingDirectory directory_;
};

TEST_F(DirListTest, ListsThePlainFilesThatMatchSorted) {
    auto dialog = Open();
    struct Row {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {"*.pks", {".pks", "A.PKS", "a2.Pks", "alias.pks", "b.pks"}},
        {"*.PKS", {".pks", "A.PKS", "a2.Pks", "alias.pks", "b.pks"}},
        {"?.pks", {"A.PKS", "b.pks"}},
        {"a*", {"A.PKS", "a2.Pks", "alias.pks"}},
        {"*.txt", {"c.txt"}},
        {"*.none", {}},
    };
    // "*" may stand for nothing, so ".pks" matches "*.pks"; "?" needs exactly one character, which
    // leaves out ".pks" and "a2.Pks". "A.PKS" comes before "a2.Pks" because '.' has a lower code
    // than '2'.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        // Unsorted and sorted lists come out alike; old entries go.
        dialog->AddString(kPlainList, "old entry");
        // The plain list has no LBS_SORT, so the sorted result shows that DlgDirList puts the
        // names in order itself. It also empties the list first, even when nothing matches, as
        // "*.none" shows.
        dialog->DlgDirList(row.pattern, kPlainList);
        dialog->DlgDirList(row.pattern, kSortedList);
        EXPECT_EQ(Listed(*dialog, kPlainList), row.names);
        EXPECT_EQ(Listed(*dialog, kSortedList), row.names);
    }
    EXPECT_TRUE(dialog->commands.empty());
}

TEST_F(DirListTest, SelectGivesTheSelectedNameAsTheDirectoryHoldsIt) {
    // A name that is not UTF-8 shows as Latin-1 and comes back as its bytes.
    const std::string latin1Name = "\xE5sar.pks";
    std::ofstream(latin1Name) << "0\n";
    auto dialog = Open();
    dialog->DlgDirList("*.pks", kSortedList);
    EXPECT_EQ(dialog->DlgDirSelect(kSortedList), "");
    dialog->SetCurSel(kSortedList, 2);
    EXPECT_EQ(dialog->DlgDirSelect(kSortedList), "a2.Pks");
    // The sixth place follows from the order: ".pks", "A.PKS", "a2.Pks", "alias.pks" and "b.pks"
    // take 0 to 4. The name must come back byte for byte, or the file could not be opened by it.
    ASSERT_TRUE(PickItem(*dialog, kSortedList, 5));
    EXPECT_EQ(dialog->DlgDirSelect(kSortedList), latin1Name);
    EXPECT_EQ(qobject_cast<QListWidget*>(dialog->Control(kSortedList))->item(5)->text(),
              QStringLiteral("\u00E5sar.pks"));
}

}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// The program's own templates build as they stand.
TEST(ProgramTemplatesTest, EveryDialogOfTheProgramBuildsWithNamedFields) {
    struct Row {
        const char* templateName;
        const char* caption;
        int id;
        const char* name;  // the field's accessible name
    };
    const Row rows[] = {
        {"DIALOG_1", "Lemvo V.1.0   Release 2", main_dialog_ids::kMainComponentList,
         "Main component"},
        {"DIALOG_1", "Lemvo V.1.0   Release 2", main_dialog_ids::kD1Edit, "d-spacing"},
        {"DIALOG_1", "Lemvo V.1.0   Release 2", main_dialog_ids::kSecondComponentList,
         "Second component"},
        {"simulier", "Lemvo refinement", analysis_dialog_ids::PositionEdit(1), "Pos.: 001"},
        {"simulier", "Lemvo refinement", analysis_dialog_ids::BreadthEdit(2), "Breadth: 002"},
        {"simulier", "Lemvo refinement", analysis_dialog_ids::kD1Edit, "D1"},
        {"simulier", "Lemvo refinement", analysis_dialog_ids::kSaveNameEdit, "Save as:"},
        {"simulier", "Lemvo refinement", analysis_dialog_ids::kFileList, "Another file?"},
        {"simulier", "Lemvo refinement", analysis_dialog_ids::OrderButton(3), "003"},
        {"DIALOG_2", "Refinement Results", results_dialog_ids::kResultList, "1-R D1 D2"},
    };
    // Several rows share a template, so the trace adds the control id. A new dialog is built for
    // each row, and the ASSERT on the control guards the reading of its accessible name.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.templateName) + " " + std::to_string(row.id));
        TDialog dialog(nullptr, row.templateName);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(dialog.Widget()->windowTitle().toStdString(), row.caption);
        ASSERT_NE(dialog.Control(row.id), nullptr);
        EXPECT_EQ(dialog.Control(row.id)->accessibleName().toStdString(), row.name);
    }
}

}  // namespace
}  // namespace lemvo
