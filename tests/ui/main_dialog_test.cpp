// The main dialog driven as a user drives it: the component lists, the
// d-spacing edits, the Q and rank labels, the reload, the buttons and keys.
#include "main_window_fixture.h"

#include <tuple>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QTextBrowser>

#include "model/number_text.h"
#include "model/read_number.h"
#include "platform/help_engine.h"
#include "tests/support/scripted_environment.h"

namespace lemvo::testing {
namespace {

// Adds one check to the shared fixture: the labels and the stored pair are compared with what the
// model functions give for the texts now in the edits. Tests whose expected texts are written out
// by hand guard the model as well; this check alone would pass if the model and the dialog were
// wrong together.
class MainDialogTest : public ProgramFixture {
  protected:
    // What the labels must show for the texts now standing in the edits.
    static void ExpectLabelsFollowEdits(const TMainDialog& dialog) {
        // The numbers are read back from the edits rather than passed in, so a partly typed text
        // such as "12." is judged by what the model makes of it at that moment.
        const float d1 = ReadFieldNumber(Text(dialog, ids::kD1Edit));
        const float d2 = ReadFieldNumber(Text(dialog, ids::kD2Edit));
        const OrderFloats q = ComputeOrderQ(d1, d2);
        const auto qTexts = FormatQTexts(q);
        const auto rankTexts = FormatRankTexts(q, RankOrders(q));
        EXPECT_EQ(QTexts(dialog), std::vector<std::string>(qTexts.begin(), qTexts.end()))
            << "edits " << Text(dialog, ids::kD1Edit) << " / " << Text(dialog, ids::kD2Edit);
        // The first formatted rank text has no label of its own, so the comparison starts at the
        // second and covers eight texts.
        EXPECT_EQ(RankTexts(dialog),
                  std::vector<std::string>(rankTexts.begin() + 1, rankTexts.end()));
        // Exact float comparison holds here because the expected value is read from the same text
        // with the same function.
        EXPECT_EQ(gDSpacingPair.D1, d1);
        EXPECT_EQ(gDSpacingPair.D2, d2);
    }
};

TEST_F(MainDialogTest, StartsOnRecordsOneAndFiveWithComputedLabels) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();

    EXPECT_EQ(Caption(dialog), "Lemvo V.1.0   Release 2");
    EXPECT_EQ(MainDialogHandle, dialog.HWindow);
    // Ready is the gate for notifications, and 1 means open. A start that left it at 0 would make
    // the dialog drop the user's first command.
    EXPECT_EQ(Ready, 1);
    const std::vector<std::string> names = {"Chlorite",    "Kaolinite", "Smectite",
                                            "Vermiculite", "Illite",    "Talc"};
    EXPECT_EQ(Items(dialog, ids::kMainComponentList), names);
    EXPECT_EQ(Items(dialog, ids::kSecondComponentList), names);
    EXPECT_EQ(dialog.GetCurSel(ids::kMainComponentList), 0);
    EXPECT_EQ(dialog.GetCurSel(ids::kSecondComponentList), 4);
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "14.2");
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "10.0");
    EXPECT_EQ(QTexts(dialog), kQTexts142And10);
    EXPECT_EQ(RankTexts(dialog), kRanks142And10);
    EXPECT_EQ(gDSpacingPair.D1, 14.2f);
    EXPECT_EQ(gDSpacingPair.D2, 10.0f);
}

// The names are checked on the widgets themselves, since assistive tools read them there. The
// labels are likewise read through Qt instead of the dialog's own text calls, so both routes must
// show the same text.
TEST_F(MainDialogTest, FieldsAreNamedAndLabelsCarryTheirTexts) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    struct Row {
        int id;
        const char* name;
    };
    for (const Row& row : {Row{ids::kMainComponentList, "Main component"},
                           Row{ids::kSecondComponentList, "Second component"},
                           Row{ids::kD1Edit, "Main component d-spacing"},
                           Row{ids::kD2Edit, "Second component d-spacing"}}) {
        ASSERT_NE(dialog.Control(row.id), nullptr) << row.id;
        EXPECT_EQ(dialog.Control(row.id)->accessibleName().toStdString(), row.name);
    }
    for (int order = 1; order <= 8; ++order) {
        auto* q = qobject_cast<QLabel*>(dialog.Control(ids::QLabel(order)));
        auto* rank = qobject_cast<QLabel*>(dialog.Control(ids::RankLabel(order)));
        ASSERT_NE(q, nullptr);
        ASSERT_NE(rank, nullptr);
        EXPECT_EQ(q->text().toStdString(), kQTexts142And10[static_cast<std::size_t>(order - 1)]);
        EXPECT_EQ(rank->text().toStdString(), kRanks142And10[static_cast<std::size_t>(order - 1)]);
    }
}

// Checks the labels after each character, so the passing states count too: for 12.5 these are "1",
// "12", "12." and "12.5". The typed text is asserted first, because a lost keystroke would make
// the label check pass on the wrong input.
TEST_F(MainDialogTest, TypingRecomputesAfterEveryKeystroke) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();

    ClearEdit(dialog, ids::kD1Edit);
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "");
    // An empty edit reads as 0, and a D1 of 0 gives the same labels as two equal d-spacings.
    EXPECT_EQ(QTexts(dialog), kAllCoinciding);
    std::string typed;
    for (const char key : std::string_view("12.5")) {
        Type(dialog, ids::kD1Edit, std::string(1, key));
        typed += key;
        ASSERT_EQ(Text(dialog, ids::kD1Edit), typed);
        ExpectLabelsFollowEdits(dialog);
    }
    ClearEdit(dialog, ids::kD2Edit);
    typed.clear();
    for (const char key : std::string_view("15")) {
        Type(dialog, ids::kD2Edit, std::string(1, key));
        typed += key;
        ASSERT_EQ(Text(dialog, ids::kD2Edit), typed);
        ExpectLabelsFollowEdits(dialog);
    }
    // The last keystroke: D1 = 12.5, D2 = 15, the ratio of 10 and 12.
    EXPECT_EQ(QTexts(dialog), (std::vector<std::string>{"0.201", "0.401", "0.400", "0.200", "0.001",
                                                        "0.201", "0.401", "0.400"}));
}

// Entering a list writes the selected record's text over whatever was typed in its edit, though
// the selection itself does not change. Both ways in are tried, one on each list.
TEST_F(MainDialogTest, ClickingOrTabbingIntoAListRestoresItsRecordsText) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();

    Retype(dialog, ids::kD1Edit, "12");
    ASSERT_EQ(Text(dialog, ids::kD1Edit), "12");
    ClickIntoList(dialog, ids::kMainComponentList);
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "14.2");
    EXPECT_EQ(dialog.GetCurSel(ids::kMainComponentList), 0);
    EXPECT_EQ(QTexts(dialog), kQTexts142And10);
    EXPECT_EQ(RankTexts(dialog), kRanks142And10);

    // Tab from the first d-spacing edit into the second list.
    Retype(dialog, ids::kD2Edit, "7");
    ASSERT_EQ(Text(dialog, ids::kD2Edit), "7");
    PressKeyOn(dialog, ids::kD1Edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.Control(ids::kSecondComponentList));
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "10.0");
    EXPECT_EQ(QTexts(dialog), kQTexts142And10);
}

TEST_F(MainDialogTest, MerelyFocusingAListRestoresItsRecordsText) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    // The dialog starts with the focus on the main list, so the focus has to leave it first;
    // otherwise focusing it below would be no change and would send no notification.
    FocusOn(dialog, ids::kD1Edit);
    Retype(dialog, ids::kD1Edit, "12");
    ASSERT_EQ(Text(dialog, ids::kD1Edit), "12");

    FocusOn(dialog, ids::kMainComponentList);  // a click that only focuses it

    EXPECT_EQ(Text(dialog, ids::kD1Edit), "14.2");
    EXPECT_EQ(dialog.GetCurSel(ids::kMainComponentList), 0);
    EXPECT_EQ(QTexts(dialog), kQTexts142And10);
    EXPECT_EQ(RankTexts(dialog), kRanks142And10);
    EXPECT_EQ(Ready, 1);
}

// The gate swallows a single notification and opens itself again. Code that closes it must
// therefore expect exactly one to be dropped, and the ones after that to take effect.
TEST_F(MainDialogTest, TheGateIgnoresOneNotificationWhileClosedAndThenOpens) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();

    // A closed gate drops the command and opens again.
    Ready = 0;
    // With the gate open this command would open a mineral editor, so an empty editor list shows
    // that it was dropped.
    dialog.HandleCommand(ids::kEditButton, BN_CLICKED);
    EXPECT_TRUE(Editors(dialog).empty());
    EXPECT_EQ(Ready, 1);

    // A text set while the gate is closed: its update notification is dropped,
    // its change notification recomputes.
    Ready = 0;
    dialog.SetDlgItemText(ids::kD1Edit, "10");
    // The gate has opened again by now, so this second text is handled in the ordinary way and the
    // labels end on the pair 10 and 15.
    dialog.SetDlgItemText(ids::kD2Edit, "15");
    EXPECT_EQ(Ready, 1);
    // 15 / 10 is 1.5, so odd orders fall halfway between whole numbers and even orders fall on
    // one.
    EXPECT_EQ(QTexts(dialog), (std::vector<std::string>{"0.501", "0.001", "0.501", "0.001", "0.501",
                                                        "0.001", "0.501", "0.001"}));
    ExpectLabelsFollowEdits(dialog);
}

TEST_F(MainDialogTest, PickingARecordShowsItsDSpacing) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();

    Pick(dialog, ids::kMainComponentList, 1);
    EXPECT_EQ(dialog.GetCurSel(ids::kMainComponentList), 1);
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "7.15");
    ExpectLabelsFollowEdits(dialog);

    // The same record in both lists: every order coincides.
    Pick(dialog, ids::kMainComponentList, 2);
    Pick(dialog, ids::kSecondComponentList, 2);
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "16.9");
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "16.9");
    EXPECT_EQ(QTexts(dialog), kAllCoinciding);
    EXPECT_EQ(RankTexts(dialog), kOrdersInTurn);
}

// One pair of typed texts and the labels they must give. The Q texts stand by order, 001 to 008;
// the rank texts are a list of orders, the one with the largest Q first.
struct LabelRow {
    const char* d1;
    const char* d2;
    std::vector<std::string> q;
    std::vector<std::string> ranks;
};

// The ranking uses the unrounded Q: for 10 and 12, order 7 stands before order 2 although both
// show 0.401. Equal values keep rising order, as 001, 003, 005, 007 do for 10 and 15. A D1 of 0 or
// less, or one that is no number, counts as coinciding. A negative D2 keeps its sign: order 4 of
// 10 and -3 gives -1.2 and shows -0.200. For 0.01 and 50 the ratio is 5000, so order 6 gives 30000
// and order 7 gives 35000, beyond the 32767 of a signed 16-bit integer.
TEST_F(MainDialogTest, LabelsShowTheQValuesAndTheRankingOfTheTypedDSpacings) {
    // A single order without a Q is enough to withdraw the whole ranking, so all eight places read
    // n/a, not just the last two.
    const std::vector<std::string> allNa(8, "n/a");
    const std::vector<LabelRow> rows = {
        {"10",
         "15",
         {"0.501", "0.001", "0.501", "0.001", "0.501", "0.001", "0.501", "0.001"},
         {"001", "003", "005", "007", "002", "004", "006", "008"}},
        {"14.2", "10", kQTexts142And10, kRanks142And10},
        {"10",
         "12",
         {"0.201", "0.401", "0.400", "0.200", "0.001", "0.201", "0.401", "0.400"},
         {"007", "002", "003", "008", "006", "001", "004", "005"}},
        {"14", "14", kAllCoinciding, kOrdersInTurn},
        {"0", "15", kAllCoinciding, kOrdersInTurn},
        {"-4", "15", kAllCoinciding, kOrdersInTurn},
        {"abc", "15", kAllCoinciding, kOrdersInTurn},
        {"10", "0", kAllCoinciding, kOrdersInTurn},
        {"10",
         "-3",
         {"-0.300", "-0.600", "-0.900", "-0.200", "-0.500", "-0.800", "-0.100", "-0.400"},
         std::vector<std::string>(8, "001")},
        // Orders 7 and 8 leave the range of the integer part: no Q, no ranking.
        {"0.01", "50", {"0.001", "0.001", "0.001", "0.001", "0.001", "0.001", "n/a", "n/a"}, allNa},
    };
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    // Each row is typed over the one before in the same dialog, so a label left over from an
    // earlier pair would show up as a mismatch.
    for (const LabelRow& row : rows) {
        Retype(dialog, ids::kD1Edit, row.d1);
        Retype(dialog, ids::kD2Edit, row.d2);
        ASSERT_EQ(Text(dialog, ids::kD1Edit), row.d1);
        ASSERT_EQ(Text(dialog, ids::kD2Edit), row.d2);
        EXPECT_EQ(QTexts(dialog), row.q) << row.d1 << " / " << row.d2;
        EXPECT_EQ(RankTexts(dialog), row.ranks) << row.d1 << " / " << row.d2;
    }
}

// No list is written before the start. The dialog must still open, without a message box, and -1
// stands for no selection.
TEST_F(MainDialogTest, WithoutAMineralListTheListsAndEditsAreEmpty) {
    TMainDialog& dialog = Start();

    EXPECT_EQ(dialog.GetCount(ids::kMainComponentList), 0);
    EXPECT_EQ(dialog.GetCount(ids::kSecondComponentList), 0);
    EXPECT_EQ(dialog.GetCurSel(ids::kMainComponentList), -1);
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "");
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "");
    EXPECT_EQ(QTexts(dialog), kAllCoinciding);
    EXPECT_EQ(RankTexts(dialog), kOrdersInTurn);
    EXPECT_TRUE(boxes_.shown.empty());

    // Any notification of an empty list empties its edit (no selection: slot 0).
    Retype(dialog, ids::kD1Edit, "12");
    FocusOn(dialog, ids::kMainComponentList);
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "");
    ExpectLabelsFollowEdits(dialog);
}

TEST_F(MainDialogTest, AShortListSelectsOnlyTheRecordsItHas) {
    // At program start slot 5 is empty: the second edit stays empty.
    WriteMinerals("Chlorite\r\n14.2\r\nKaolinite\r\n7.15\r\nSmectite\r\n16.9\r\n");
    TMainDialog& dialog = Start();
    EXPECT_EQ(dialog.GetCount(ids::kSecondComponentList), 3);
    EXPECT_EQ(dialog.GetCurSel(ids::kMainComponentList), 0);
    // The default pick is position 4, which a list of three records does not have, so nothing is
    // selected; the main list's pick at 0 is not affected.
    EXPECT_EQ(dialog.GetCurSel(ids::kSecondComponentList), -1);
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "14.2");
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "");
    ExpectLabelsFollowEdits(dialog);
}

TEST_F(MainDialogTest, AShorterFileAfterALongerOneKeepsTheOldFifthSlot) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    // Moves the main pick away from its default, so that finding it at 0 after the reload proves
    // it was set anew.
    Pick(dialog, ids::kMainComponentList, 3);

    // These lines end in a bare line feed, while the short list in the test above uses carriage
    // return and line feed; the reader has to accept both.
    WriteMinerals("Rectorite\n24.5\nCorrensite\n29\n");
    SendMessage(MainDialogHandle, WM_USER + 1, 0, 0);

    EXPECT_EQ(Items(dialog, ids::kMainComponentList),
              (std::vector<std::string>{"Rectorite", "Corrensite"}));
    EXPECT_EQ(Items(dialog, ids::kSecondComponentList),
              (std::vector<std::string>{"Rectorite", "Corrensite"}));
    EXPECT_EQ(dialog.GetCurSel(ids::kMainComponentList), 0);
    EXPECT_EQ(dialog.GetCurSel(ids::kSecondComponentList), -1);
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "24.5");
    // The fifth slot still holds the earlier file's fifth record.
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "10.0");
    ExpectLabelsFollowEdits(dialog);
    EXPECT_EQ(Ready, 1);
}

TEST_F(MainDialogTest, TheReloadRequestReturnsToTheDefaults) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    Pick(dialog, ids::kMainComponentList, 2);
    Pick(dialog, ids::kSecondComponentList, 1);
    // The typed "3" belongs to no record. The reload must replace it as well as the two picks.
    Retype(dialog, ids::kD2Edit, "3");

    EXPECT_EQ(SendMessage(MainDialogHandle, WM_USER + 1, 0, 0), 0);

    EXPECT_EQ(dialog.GetCount(ids::kMainComponentList), 6);
    EXPECT_EQ(dialog.GetCurSel(ids::kMainComponentList), 0);
    EXPECT_EQ(dialog.GetCurSel(ids::kSecondComponentList), 4);
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "14.2");
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "10.0");
    EXPECT_EQ(QTexts(dialog), kQTexts142And10);
    EXPECT_EQ(RankTexts(dialog), kRanks142And10);
}

// A screen reader reads the pick of both lists, as name and value, and the
// label that labels each, at start, after a pick and after a reload.
TEST_F(MainDialogTest, AScreenReaderReadsThePickOfBothLists) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    struct Shown {
        std::string main;
        std::string second;
    };
    // An ASSERT in this lambda leaves the lambda, not the test, so a failure in one call does not
    // stop the later ones.
    const auto expectShown = [&dialog](const Shown& shown) {
        for (const auto& [id, label, pick] :
             {std::tuple{ids::kMainComponentList, "Main component", shown.main},
              std::tuple{ids::kSecondComponentList, "Second component", shown.second}}) {
            SCOPED_TRACE(label);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dialog.Control(id));
            ASSERT_NE(iface, nullptr);
            // Name and value both give the picked record. The caption is reached through the label
            // relation instead, and exactly one label is required before it is read.
            EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), pick);
            EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), pick);
            const auto labels = iface->relations(QAccessible::Label);
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(labels.front().first->text(QAccessible::Name).toStdString(), label);
        }
    };
    expectShown({"Chlorite", "Illite"});

    Pick(dialog, ids::kMainComponentList, 2);
    Pick(dialog, ids::kSecondComponentList, 5);
    expectShown({"Smectite", "Talc"});

    // Five records are the fewest that fill the second list's default position 4, here with
    // Sudoite.
    WriteMinerals(
        "Rectorite\n24.5\nCorrensite\n29\nTosudite\n28\nChlorite\n14.2\n"
        "Sudoite\n14.1\n");
    SendMessage(MainDialogHandle, kReloadMessage, 0, 0);
    expectShown({"Rectorite", "Sudoite"});
}

TEST_F(MainDialogTest, AKeyReleaseOnTheDialogItselfRecomputes) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    // The labels are spoiled directly and the edits left alone, so no edit notification can repair
    // them; the right texts can come back only through the key release.
    dialog.SetDlgItemText(ids::QLabel(1), "stale");
    dialog.SetDlgItemText(ids::RankLabel(8), "stale");

    SendMessage(dialog.HWindow, WM_KEYUP, 'A', 0);

    EXPECT_EQ(QTexts(dialog), kQTexts142And10);
    EXPECT_EQ(RankTexts(dialog), kRanks142And10);
}

TEST_F(MainDialogTest, TabMovesAlongTheTemplateOrder) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    ASSERT_EQ(FocusedControlId(dialog), ids::kMainComponentList);

    // The last entry is the starting control, so the eight steps go once round and wrap. Shift+Tab
    // from there must wrap the other way, to the analysis button.
    const std::vector<int> forward = {
        ids::kD1Edit,     ids::kSecondComponentList, ids::kD2Edit,         ids::kEditButton,
        ids::kExitButton, ids::kHelpButton,          ids::kAnalysisButton, ids::kMainComponentList};
    for (const int id : forward) {
        lemvo::PressKey(dialog, Qt::Key_Tab);
        EXPECT_EQ(FocusedControlId(dialog), id);
    }
    lemvo::PressKey(dialog, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedControlId(dialog), ids::kAnalysisButton);
    // Passing through the lists left their records in the edits.
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "14.2");
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "10.0");
    EXPECT_EQ(QTexts(dialog), kQTexts142And10);
    EXPECT_NE(Dialog(), nullptr);
}

TEST_F(MainDialogTest, EscapeDoesNothing) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    // Texts other than the defaults are set up first, so that a reset caused by Escape would be
    // noticed as well as a close.
    Pick(dialog, ids::kMainComponentList, 1);
    Retype(dialog, ids::kD2Edit, "15");
    const std::vector<std::string> qBefore = QTexts(dialog);

    PressKeyOn(dialog, ids::kD2Edit, Qt::Key_Escape);
    PressKeyOn(dialog, ids::kEditButton, Qt::Key_Escape);
    // A close may delete the window later, from the event loop. Running the pending deletions now
    // makes such a close visible to the checks below, and the dialog is asserted to exist before
    // its reference is used again.
    FlushDeletions();

    ASSERT_NE(Dialog(), nullptr);
    EXPECT_NE(dialog.Widget(), nullptr);
    EXPECT_TRUE(dialog.Widget()->isVisible());
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "7.15");
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "15");
    EXPECT_EQ(QTexts(dialog), qBefore);
    EXPECT_TRUE(Editors(dialog).empty());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MainDialogTest, EnterInAnEditPressesTheFirstDefaultButton) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();

    PressKeyOn(dialog, ids::kD1Edit, Qt::Key_Return);

    // "Edit..." is the template's first default push button.
    EXPECT_EQ(Editors(dialog).size(), 1u);
}

TEST_F(MainDialogTest, AnalysisLeavesTheDSpacingsWithThreeDecimals) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    // Away from the lists first: a list that loses the focus puts its record's
    // text back into its edit.
    FocusOn(dialog, ids::kD1Edit);
    // A pair with more decimals, as a refinement leaves it.
    gDSpacingPair.D1 = 14.23456f;
    gDSpacingPair.D2 = 9.87654f;
    // The analysis dialog, where there is one, closes at once.
    PushModalScript([](TDialog& analysis) { analysis.EndDialog(0); });

    Click(dialog, ids::kAnalysisButton);
    ClearModalScripts();

    // 14.23456 becomes 14.235 and 9.87654 becomes 9.877. The pair then takes the rounded values
    // from the edits, so the extra decimals are gone after the analysis window closes.
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "14.235");
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "9.877");
    // The recompute stores the three-decimal values back.
    EXPECT_EQ(gDSpacingPair.D1, 14.235f);
    EXPECT_EQ(gDSpacingPair.D2, 9.877f);
    ExpectLabelsFollowEdits(dialog);
}

TEST_F(MainDialogTest, HelpShowsTheHelpIndex) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();

    Click(dialog, ids::kHelpButton);

    QTextBrowser* viewer = HelpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->toPlainText().isEmpty());
    EXPECT_TRUE(boxes_.shown.empty());
    // The help viewer is a window apart from the dialog, so it is told to quit here and its
    // deletion is carried out before the test ends.
    AskHelpEngine(0, "lemvo.hlp", HELP_QUIT, 0);
    FlushDeletions();
}

TEST_F(MainDialogTest, ExitClosesTheDialog) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    // The handle is copied while the dialog still exists; after the exit the reference must not be
    // used, and the copy can still be looked up to show that the window is gone.
    const HWND handle = dialog.HWindow;

    Click(dialog, ids::kExitButton);
    FlushDeletions();

    EXPECT_EQ(WindowFromHandle(handle), nullptr);
    EXPECT_EQ(app_->MainWindow, nullptr);
    EXPECT_EQ(app_->Status, 0);
}

}  // namespace
}  // namespace lemvo::testing
