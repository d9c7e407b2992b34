// The analysis dialog driven as a user drives it: through its control ids, in a
// fresh working directory per test, with the program-wide records reset.
#include "ui/analysis_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFont>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/atomic_write.h"
#include "files/peak_file.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/number_text.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "model/read_number.h"
#include "model/refinement.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/shade_control.h"
#include "resources/analysis_dialog_ids.h"
#include "resources/main_dialog_ids.h"
#include "resources/results_dialog_ids.h"
#include "tests/files/ordinary_user.h"
#include "tests/model/worked_example.h"
#include "tests/support/analysis_dialog_script.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_test.h"
#include "ui/plot_window.h"
#include "ui/program_records.h"

namespace lemvo {
namespace {

namespace ids = analysis_dialog_ids;

constexpr int kTextBuffer = 100;  // room for every text these tests put in a field

// Line order of a peak file as these tests use it: indices 0 to 7 are the positions of orders 1 to
// 8, 8 to 15 their breadths, 16 is D1 and 17 is D2. The lines are strings so that a test can copy
// the set and replace single ones. The copy does not check its target, so the source may hold at
// most 18 lines.
const std::array<std::string, 18> kWorkedLines = [] {
    std::array<std::string, 18> lines;
    std::copy(test::kWorkedFileLines.begin(), test::kWorkedFileLines.end(), lines.begin());
    return lines;
}();

// Each line gets a CR LF, the last one included, so a file made here ends with a line end and an
// empty vector gives an empty file.
std::string FileText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

std::string WorkedFileText() {
    return FileText(std::vector<std::string>(kWorkedLines.begin(), kWorkedLines.end()));
}

std::string Field(const TDialog& dialog, int id) {
    return dialog.GetDlgItemText(id, kTextBuffer);
}

// `order` counts from 1, like the edits and the records indexed through Order().
bool Checked(const TDialog& dialog, int order) {
    return dialog.IsDlgButtonChecked(ids::OrderButton(order)) == BST_CHECKED;
}

std::vector<std::string> ListTexts(const TDialog& dialog, int id) {
    std::vector<std::string> texts;
    for (int i = 0; i < dialog.GetCount(id); ++i) {
        texts.push_back(dialog.GetText(id, i));
    }
    return texts;
}

// Compares the whole text, case included, and returns the first match. The -1 for a missing text
// is what PickFile turns into a test failure.
int IndexOf(const TDialog& dialog, int id, const std::string& text) {
    for (int i = 0; i < dialog.GetCount(id); ++i) {
        if (dialog.GetText(id, i) == text) {
            return i;
        }
    }
    return -1;
}

// A key pressed on control `id`.
void PressKeyOn(TDialog& dialog, int id, Qt::Key key) {
    // A failing ASSERT returns from this helper alone; it keeps the null control from being used,
    // but the calling test goes on.
    ASSERT_NE(dialog.Control(id), nullptr) << id;
    PressKey(dialog.Control(id), key);
}

// Replaces the text of an edit as a user does: select all, delete, type.
void Retype(TDialog& dialog, int id, const std::string& text) {
    // Leaves the text typed but not applied: the records change when a command such as "Update!"
    // reads the fields. With an empty `text` no key is typed and the field stays empty. The
    // results are not checked, so a wrong id shows up in the caller's later expectations.
    ClearText(dialog, id);
    TypeText(dialog, id, text);
}

void PickFile(TDialog& dialog, const std::string& name) {
    // Looked up at the moment of the click, because a save refills the list and can move a name to
    // another row.
    const int index = IndexOf(dialog, ids::kFileList, name);
    ASSERT_GE(index, 0) << name;
    PickItem(dialog, ids::kFileList, index);
}

// The hide and show events that reach the plot window's widget while it lives.
class ShowEvents : public QObject {
  public:
    // Events count from here on, so the showing that belongs to the opening of the dialog is not
    // among them. Qt drops the filter by itself when this object goes.
    explicit ShowEvents(QWidget* widget) { widget->installEventFilter(this); }
    // Hands over what came since the last call and starts again from empty, so each command can be
    // checked alone: one redraw gives exactly "hide", "show".
    std::vector<std::string> Take() { return std::exchange(seen_, {}); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            seen_.push_back("hide");
        } else if (event->type() == QEvent::Show) {
            seen_.push_back("show");
        }
        // False lets the event go on to the widget; true would swallow it and the plot window
        // would not react to it.
        return false;
    }

  private:
    std::vector<std::string> seen_;
};

// What the fit of the given records is, computed apart from the dialog.
BreadthQFit FitOf(const PeakSet& peaks, const DSpacingPair& pair) {
    // The table and the fit are locals, so the expected value is worked out without touching the
    // global records that the dialog writes.
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(pair, peaks, table, fit);
    return fit;
}

void ExpectFitIs(const BreadthQFit& expected) {
    // Values are compared exactly, without a tolerance, because both sides come from the same
    // computation on the same floats. Any difference means that the dialog used other inputs.
    EXPECT_EQ(gBreadthQFit.n, expected.n);
    // Entries beyond n are not part of the fit.
    for (int k = 1; k <= static_cast<int>(expected.n); ++k) {
        // Index k starts at 1, as the entries of a fit do; x[0] and y[0] are not compared.
        EXPECT_EQ(gBreadthQFit.x[k], expected.x[k]) << k;
        EXPECT_EQ(gBreadthQFit.y[k], expected.y[k]) << k;
    }
    // NaN is unequal even to itself, so EXPECT_EQ on two undefined slopes would fail. The test
    // first asks that both or neither be NaN and compares numbers only in the second case. The
    // intercept has meaning together with the slope and is therefore compared under the same
    // condition.
    EXPECT_EQ(std::isnan(gBreadthQFit.slope), std::isnan(expected.slope));
    if (!std::isnan(expected.slope)) {
        EXPECT_EQ(gBreadthQFit.slope, expected.slope);
        EXPECT_EQ(gBreadthQFit.intercept, expected.intercept);
    }
    EXPECT_EQ(std::isnan(gBreadthQFit.R), std::isnan(expected.R));
    if (!std::isnan(expected.R)) {
        EXPECT_EQ(gBreadthQFit.R, expected.R);
    }
}

// Adds three ways to run the dialog to the shared fixture. RunDialog leaves the closing to the
// script, WithDialog closes with the button after it, and Execute returns the result code of the
// run. The base fixture gives each test an empty directory and reset records, so a test that needs
// a peak file or a d-spacing pair must set it before the dialog opens.
class AnalysisDialogTest : public testing::WindowTest {
  protected:
    // Binary mode keeps the bytes as given, which matters for the tests of CR LF and LF line ends.
    // An existing file of that name is replaced.
    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << name;
    }

    // A file that cannot be opened reads as an empty string, so a test comparing with real content
    // fails on a missing file too.
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Opens the dialog as "Analysis..." does; `script` drives it and must end it.
    // Returns whether the script ran.
    bool RunDialog(const std::function<void(TAnalysisDialog&)>& script, TWindow* parent = nullptr) {
        bool ran = false;
        // The script holds a reference to the local `ran`. That works because RunAnalysisDialog is
        // modal and comes back after the script has run.
        testing::ScriptAnalysisDialog(ran, script, false);
        RunAnalysisDialog(parent);
        return ran;
    }

    // One modal run of a dialog of its own; returns the run's result.
    int Execute(const std::function<void(TAnalysisDialog&)>& script) {
        // The dialog is built here and not through RunAnalysisDialog, because the result of its
        // run is wanted. As the object is at hand, the script uses it directly and ignores the
        // TDialog it is given.
        TAnalysisDialog dialog(nullptr, "simulier");
        PushModalScript([&](TDialog&) { script(dialog); });
        return dialog.Execute();
    }

    // Opens the dialog, lets `script` look and act, then presses "Close".
    bool WithDialog(const std::function<void(TAnalysisDialog&)>& script) {
        // A failing ASSERT inside `script` returns from that function alone, so "Close" is still
        // clicked and the modal run comes to its end.
        return RunDialog([&](TAnalysisDialog& dialog) {
            script(dialog);
            ClickButton(dialog, ids::kCloseButton);
        });
    }
};

// Opening.

TEST_F(AnalysisDialogTest, FirstOpeningWithoutDefaultFileShowsZerosAndNoSelection) {
    // There is no "standard.pks" in the fresh directory, so the fields show the reset records. The
    // label shows CurrentPeakFileName, which starts as "standar.pks" and is not the name of the
    // file read at opening.
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        for (int l = 1; l <= kOrderCount; ++l) {
            EXPECT_EQ(Field(dialog, ids::PositionEdit(l)), "0.000") << l;
            EXPECT_EQ(Field(dialog, ids::BreadthEdit(l)), "0.000") << l;
            EXPECT_FALSE(Checked(dialog, l)) << l;
        }
        EXPECT_EQ(Field(dialog, ids::kFileLabel), "standar.pks");
        EXPECT_EQ(Field(dialog, ids::kD1Edit), "14.200");
        EXPECT_EQ(Field(dialog, ids::kD2Edit), "10.000");
        EXPECT_EQ(dialog.GetCount(ids::kFileList), 0);
    }));
    // No button but "Close" was clicked, so the opening itself has computed both records: a fit
    // without points, as no order is selected, and the Q table, which depends on the d-spacings
    // alone.
    EXPECT_EQ(gBreadthQFit.n, 0.0f);
    EXPECT_EQ(gOrderQTable.Q, ComputeOrderQ(14.2f, 10.0f));
}

TEST_F(AnalysisDialogTest, FirstOpeningReadsDefaultFileAndSelectsOrdersWithValues) {
    std::vector<std::string> lines(kWorkedLines.begin(), kWorkedLines.end());
    // Breadths follow the eight positions, so order 3 is at index 8 + 3 - 1 = 10.
    lines[10] = "0";   // breadth of order 3
    lines[16] = "99";  // the default file's D1 is not used
    // Three files for two questions: the first is read at opening, the second is merely listed,
    // and the text file must not appear in the list.
    WriteFile("standard.pks", FileText(lines));
    WriteFile("other.pks", WorkedFileText());
    WriteFile("notes.txt", "x");
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        const std::array<const char*, 8> positions = {"6.220",  "12.460", "18.750", "25.080",
                                                      "31.500", "38.000", "44.620", "51.380"};
        const std::array<const char*, 8> breadths = {"0.400", "0.550", "0.000", "0.330",
                                                     "0.620", "0.360", "0.220", "0.550"};
        for (int l = 1; l <= kOrderCount; ++l) {
            EXPECT_EQ(Field(dialog, ids::PositionEdit(l)), positions[l - 1]) << l;
            EXPECT_EQ(Field(dialog, ids::BreadthEdit(l)), breadths[l - 1]) << l;
            // An order is switched on at opening when both its values are above zero. Order 3 has
            // a position but no breadth, so it alone stays off.
            EXPECT_EQ(Checked(dialog, l), l != 3) << l;
        }
        EXPECT_EQ(Field(dialog, ids::kD1Edit), "14.200");
        EXPECT_EQ(Field(dialog, ids::kD2Edit), "10.000");
        // The list is in order of name, not of writing: "standard.pks" was written first.
        EXPECT_EQ(ListTexts(dialog, ids::kFileList),
                  (std::vector<std::string>{"other.pks", "standard.pks"}));
    }));
    PeakSet expected;
    for (int l = 1; l <= kOrderCount; ++l) {
        // The expected records come from the lines of the file and not from the fields, so they
        // check the way from file to model independently of the display.
        expected.position[Order(l)] = ReadNumber(lines[l - 1]);
        expected.breadth[Order(l)] = ReadNumber(lines[kOrderCount + l - 1]);
        expected.selected[Order(l)] = l != 3 ? 1 : 0;
    }
    EXPECT_EQ(gPeakSet.position, expected.position);
    EXPECT_EQ(gPeakSet.breadth, expected.breadth);
    EXPECT_EQ(gPeakSet.selected, expected.selected);
    ExpectFitIs(FitOf(expected, DSpacingPair{14.2f, 10.0f}));
}

// The plot window is placed in horizontal base units on both axes and the
// controls in dialog units: whatever the size of the dialog font, the plot
// stays inside the dialog, keeps its 3:2 shape and covers no control.
TEST_F(AnalysisDialogTest, PlotWindowFitsBesideTheControlsInEveryFontSize) {
    // The destructor puts the application font back however the test ends, a failed ASSERT
    // included; a font left behind would change the layout in later tests. The font is saved when
    // the object is made, before the first change.
    struct FontRestorer {
        QFont font = QApplication::font();
        ~FontRestorer() { QApplication::setFont(font); }
    } restorer;
    for (const int points : {6, 9, 12, 18, 26}) {
        SCOPED_TRACE(points);
        // Starts from the saved font in each pass, so the size is the one thing that differs
        // between them.
        QFont font = restorer.font;
        font.setPointSize(points);
        QApplication::setFont(font);
        ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
            ASSERT_NE(dialog.PlotWindow, nullptr);
            const std::uint32_t style = WS_CHILD | WS_VISIBLE | WS_BORDER;
            // Masking tests the three bits together: the comparison fails if one of them is
            // missing, while further style bits are allowed.
            EXPECT_EQ(dialog.PlotWindow->Attr.Style & style, style);
            QWidget* plotWidget = dialog.PlotWindow->Widget();
            ASSERT_NE(plotWidget, nullptr);
            EXPECT_TRUE(plotWidget->isVisible());
            // geometry() is relative to the parent widget. It can be compared with the dialog's
            // rectangle and with the controls' geometry because they share the dialog as their
            // frame of reference.
            const QRect plot = plotWidget->geometry();
            EXPECT_TRUE(dialog.Widget()->rect().contains(plot));
            // For a 3:2 shape twice the width equals three times the height. The 3 leaves room for
            // rounding to whole pixels: 301 x 200 gives 602 - 600 = 2 and passes, 302 x 200 gives
            // 4 and fails.
            EXPECT_LE(std::abs(2 * plot.width() - 3 * plot.height()), 3)
                << plot.width() << " x " << plot.height();
            for (QObject* child : dialog.Widget()->children()) {
                auto* control = qobject_cast<QWidget*>(child);
                // Children that are no widgets, the shade controls and widgets not named
                // "control_..." do not count as covered.
                if (control == nullptr || dynamic_cast<ShadeControl*>(control) != nullptr ||
                    !control->objectName().startsWith(QStringLiteral("control_"))) {
                    continue;
                }
                EXPECT_FALSE(plot.intersects(control->geometry()))
                    << control->objectName().toStdString() << ": the plot window covers it";
            }
        }));
    }
}

// The plot window is placed in horizontal units and the controls in dialog
// units: with the program's font it covers none of the dialog's controls.
TEST_F(AnalysisDialogTest, PlotWindowCoversNoControl) {
    // Unlike the loop over children above, this goes by id, so a control that is missing fails the
    // test instead of being passed over. The edits of order 8 stand for the last row of fields.
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        ASSERT_NE(dialog.PlotWindow, nullptr);
        ASSERT_NE(dialog.PlotWindow->Widget(), nullptr);
        const QRect plot = dialog.PlotWindow->Widget()->geometry();
        for (const int id :
             {ids::kUpdateButton, ids::kCopyButton, ids::kFineTuneButton, ids::kSaveButton,
              ids::kSaveNameEdit, ids::kCloseButton, ids::kD1Edit, ids::kD2Edit, ids::kFileList,
              ids::kFileLabel, ids::PositionEdit(8), ids::BreadthEdit(8)}) {
            QWidget* control = dialog.Control(id);
            ASSERT_NE(control, nullptr) << id;
            EXPECT_FALSE(plot.intersects(control->geometry()))
                << id << ": the plot window covers it";
        }
    }));
}

TEST_F(AnalysisDialogTest, SecondOpeningShowsDefaultFileAgainAndLastSavedName) {
    WriteFile("standard.pks", WorkedFileText());
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // "Update!" is needed for the 7 to reach the model; the save that follows writes a
        // different file and leaves "standard.pks" as it was.
        Retype(dialog, ids::PositionEdit(1), "7");
        ClickButton(dialog, ids::kUpdateButton);
        Retype(dialog, ids::kSaveNameEdit, "run1");
        ClickButton(dialog, ids::kSaveButton);
    }));
    // The 7 survives the closing, so the 6.220 seen in the next run can come from nothing but a
    // new reading of the default file. The file name has no such source and keeps its last value.
    EXPECT_EQ(gPeakSet.position[Order(1)], 7.0f);
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        EXPECT_EQ(Field(dialog, ids::PositionEdit(1)), "6.220");
        EXPECT_EQ(Field(dialog, ids::kFileLabel), "run1.pks");
    }));
    EXPECT_EQ(gPeakSet.position[Order(1)], 6.22f);
}

TEST_F(AnalysisDialogTest, SecondOpeningWithoutDefaultFileShowsWhatTheFirstLeft) {
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // These two values go into the global records through "Update!", which is how they outlast
        // the dialog object.
        Retype(dialog, ids::PositionEdit(2), "12.45");
        Retype(dialog, ids::BreadthEdit(2), "0.5");
        ClickButton(dialog, ids::kUpdateButton);
    }));
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        EXPECT_EQ(Field(dialog, ids::PositionEdit(2)), "12.450");
        EXPECT_EQ(Field(dialog, ids::BreadthEdit(2)), "0.500");
        // No order button was clicked in either run. Order 2 is on because it has a position and a
        // breadth above zero; order 1 has neither.
        EXPECT_TRUE(Checked(dialog, 2));
        EXPECT_FALSE(Checked(dialog, 1));
        EXPECT_EQ(Field(dialog, ids::kFileLabel), "standar.pks");
    }));
    EXPECT_EQ(gPeakSet.position[Order(2)], 12.45f);
    EXPECT_EQ(gPeakSet.selected[Order(2)], 1);
}

// The default file is read number by number, line ends meaning nothing: a
// text that is not a number ends the reading, and every field from there on
// shows what the model held before.
TEST_F(AnalysisDialogTest, OpeningReadsTheDefaultFileNumberByNumberUpToAFault) {
    // Fills the model with values that can be told apart: positions 11 to 18 and breadth 0.5
    // throughout. Whatever the file fails to supply must show up as one of these.
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        for (int l = 1; l <= kOrderCount; ++l) {
            Retype(dialog, ids::PositionEdit(l), std::to_string(10 + l));
            Retype(dialog, ids::BreadthEdit(l), "0.5");
        }
        ClickButton(dialog, ids::kUpdateButton);
    }));
    // Gives 1, 2, 3.5 and 4 for the first four positions, across a blank line and a tab. "abc"
    // then stops the reading, so the 6, 7 and 8 behind it are not used, and positions 5 to 8 stay
    // at 15 to 18.
    WriteFile("standard.pks", "1 2\r\n\r\n\t3.5e0   4\r\nabc 6 7 8\r\n");
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        const std::array<const char*, 8> positions = {"1.000",  "2.000",  "3.500",  "4.000",
                                                      "15.000", "16.000", "17.000", "18.000"};
        for (int l = 1; l <= kOrderCount; ++l) {
            EXPECT_EQ(Field(dialog, ids::PositionEdit(l)), positions[l - 1]) << l;
            EXPECT_EQ(Field(dialog, ids::BreadthEdit(l)), "0.500") << l;
            EXPECT_TRUE(Checked(dialog, l)) << l;
        }
    }));
    EXPECT_EQ(gPeakSet.position[Order(3)], 3.5f);
    EXPECT_EQ(gPeakSet.position[Order(5)], 15.0f);
    EXPECT_EQ(gPeakSet.breadth[Order(8)], 0.5f);
}

TEST_F(AnalysisDialogTest, OpeningRoundsDSpacingsToThreeDecimals) {
    gDSpacingPair = DSpacingPair{14.2345f, 9.87654f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // The float nearest to 14.2345 lies slightly below it, so it rounds down to 14.234;
        // 9.87654 rounds up to 9.877.
        EXPECT_EQ(Field(dialog, ids::kD1Edit), "14.234");
        EXPECT_EQ(Field(dialog, ids::kD2Edit), "9.877");
    }));
    // The rounding is not just in the display: opening also puts the shown three decimals into the
    // pair, so the further digits are gone after a run without any change by the user.
    EXPECT_EQ(gDSpacingPair.D1, 14.234f);
    EXPECT_EQ(gDSpacingPair.D2, 9.877f);
}

// A parent like the main dialog: every change of a d-spacing edit reads both
// edits into the pair.
class RecomputingParent : public TDialog {
  public:
    RecomputingParent() : TDialog(nullptr, "DIALOG_1") {}
    void HandleCommand(int id, int code) override {
        // One change reads both edits, so writing the edits one after the other has a side effect.
        // If D1 is set to "14.500" while the D2 edit still holds "10", the pair's D2 becomes 10
        // for the moment. Code that took D2 from the global pair only then would lose the 9.25 of
        // the test below.
        if ((id == main_dialog_ids::kD1Edit || id == main_dialog_ids::kD2Edit) &&
            code == EN_CHANGE) {
            gDSpacingPair.D1 = ReadFieldNumber(GetDlgItemText(main_dialog_ids::kD1Edit, 20));
            gDSpacingPair.D2 = ReadFieldNumber(GetDlgItemText(main_dialog_ids::kD2Edit, 20));
        }
    }
};

TEST_F(AnalysisDialogTest, ParentDialogShowsTheDSpacingsAfterTheRun) {
    // The parent is created but not run: it has to have live edits that raise change notifications
    // while the analysis dialog is open on top of it.
    RecomputingParent parent;
    ASSERT_TRUE(parent.Create());
    parent.SetDlgItemText(main_dialog_ids::kD1Edit, "14.2");
    parent.SetDlgItemText(main_dialog_ids::kD2Edit, "10");
    ASSERT_TRUE(RunDialog(
        [&](TAnalysisDialog& dialog) {
            Retype(dialog, ids::kD1Edit, "14.5");
            Retype(dialog, ids::kD2Edit, "9.25");
            ClickButton(dialog, ids::kUpdateButton);
            ClickButton(dialog, ids::kCloseButton);
        },
        &parent));
    // The parent shows three decimals, although "14.5" and "9.25" were typed. Both the texts and
    // the pair are checked, as the parent's own handler writes the pair whenever an edit changes.
    EXPECT_EQ(parent.GetDlgItemText(main_dialog_ids::kD1Edit, kTextBuffer), "14.500");
    EXPECT_EQ(parent.GetDlgItemText(main_dialog_ids::kD2Edit, kTextBuffer), "9.250");
    EXPECT_EQ(gDSpacingPair.D1, 14.5f);
    EXPECT_EQ(gDSpacingPair.D2, 9.25f);
}

// Typing, Update!, Close, keys.

TEST_F(AnalysisDialogTest, TypedValuesDoNotReachTheModelOnClose) {
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // Typed without "Update!", Enter or an order button, so nothing has read the fields when
        // "Close" ends the run.
        Retype(dialog, ids::kD1Edit, "15");
        Retype(dialog, ids::PositionEdit(1), "3");
    }));
    EXPECT_EQ(gDSpacingPair.D1, 14.2f);
    EXPECT_EQ(gPeakSet.position[Order(1)], 0.0f);
}

TEST_F(AnalysisDialogTest, TypedValuesDoNotReachTheModelOnTheCloseCommand) {
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    // Goes through Execute because the result matters: the frame's close command gives IDCANCEL,
    // while the "Close" button gives 0.
    EXPECT_EQ(Execute([&](TAnalysisDialog& dialog) {
                  Retype(dialog, ids::kD1Edit, "15");
                  CloseFromFrame(dialog);
              }),
              IDCANCEL);
    EXPECT_EQ(gDSpacingPair.D1, 14.2f);
}

TEST_F(AnalysisDialogTest, EnterAppliesTypedValuesThroughUpdate) {
    WriteFile("standard.pks", WorkedFileText());
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        Retype(dialog, ids::kD1Edit, "15");
        // Enter works from within a field, without the button having been clicked. The checks
        // stand inside the script to show that the values are applied at once and not at closing.
        PressKeyOn(dialog, ids::kD1Edit, Qt::Key_Return);
        EXPECT_EQ(gDSpacingPair.D1, 15.0f);
        ExpectFitIs(FitOf(gPeakSet, DSpacingPair{15.0f, 10.0f}));
    }));
    EXPECT_EQ(gDSpacingPair.D1, 15.0f);
}

TEST_F(AnalysisDialogTest, EscapeDoesNothing) {
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    // Had Escape ended the run, its result would be IDCANCEL rather than the 0
    // of "Close".
    EXPECT_EQ(Execute([&](TAnalysisDialog& dialog) {
                  Retype(dialog, ids::kD1Edit, "15");
                  PressKeyOn(dialog, ids::kD1Edit, Qt::Key_Escape);
                  // Shows that Escape does not apply the typed 15 either, as Enter would; the last
                  // check of the test repeats this for the closing.
                  EXPECT_EQ(gDSpacingPair.D1, 14.2f);
                  ClickButton(dialog, ids::kCloseButton);
              }),
              0);
    EXPECT_EQ(gDSpacingPair.D1, 14.2f);
}

TEST_F(AnalysisDialogTest, UpdateReadsEveryFieldAndRecomputes) {
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // One field for each way a text is read: a plain number, a text without a number, which
        // gives 0, a number with letters behind it, which gives 0.62, and one with blanks before
        // it, which gives 9.5.
        Retype(dialog, ids::PositionEdit(2), "12.46");
        Retype(dialog, ids::BreadthEdit(2), "abc");
        Retype(dialog, ids::BreadthEdit(5), "0.62xyz");
        Retype(dialog, ids::kD2Edit, "  9.5");
        ClickButton(dialog, ids::kUpdateButton);
    }));
    EXPECT_EQ(gPeakSet.position[Order(2)], 12.46f);
    EXPECT_EQ(gPeakSet.breadth[Order(2)], 0.0f);
    EXPECT_EQ(gPeakSet.breadth[Order(5)], 0.62f);
    EXPECT_EQ(gDSpacingPair.D2, 9.5f);
    // D1 was not touched. Its field shows "14.200", which reads back as the same float as 14.2f,
    // so the exact comparison holds.
    EXPECT_EQ(gOrderQTable.Q, ComputeOrderQ(14.2f, 9.5f));
}

// Every command that recomputes hides the plot window and shows it again, so
// that it paints the new fit; saving and copying recompute nothing.
TEST_F(AnalysisDialogTest, CommandsThatRecomputeRedrawThePlotByHideAndShow) {
    WriteFile("standard.pks", WorkedFileText());
    WriteFile("a.pks", WorkedFileText());
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    const std::vector<std::string> redrawn = {"hide", "show"};
    const std::vector<std::string> untouched;
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        ASSERT_NE(dialog.PlotWindow, nullptr);
        ASSERT_NE(dialog.PlotWindow->Widget(), nullptr);
        // Local to the script, so it is gone before "Close" is clicked and the hiding that comes
        // with the end of the dialog is not recorded.
        ShowEvents events(dialog.PlotWindow->Widget());

        ClickButton(dialog, ids::kUpdateButton);
        EXPECT_EQ(events.Take(), redrawn) << "Update!";
        ClickButton(dialog, ids::OrderButton(2));
        EXPECT_EQ(events.Take(), redrawn) << "toggle";
        PickFile(dialog, "a.pks");
        EXPECT_EQ(events.Take(), redrawn) << "pick";
        // "Fine-tune" opens the results dialog in a modal run of its own, and the click returns
        // after that run has ended. The script closing it must therefore be queued before the
        // click.
        PushModalScript([&](TDialog& results) { CloseFromFrame(results); });
        ClickButton(dialog, ids::kFineTuneButton);
        EXPECT_EQ(events.Take(), redrawn) << "Fine-tune";

        // Typing a name raises no redraw either: the check after the save covers the events since
        // the last Take, the typing among them.
        Retype(dialog, ids::kSaveNameEdit, "run1");
        ClickButton(dialog, ids::kSaveButton);
        EXPECT_EQ(events.Take(), untouched) << "Save as:";
        ClickButton(dialog, ids::kCopyButton);
        EXPECT_EQ(events.Take(), untouched) << "Copy to clipboard";
        EXPECT_TRUE(dialog.PlotWindow->Widget()->isVisible());
    }));
}

// Selection buttons.

TEST_F(AnalysisDialogTest, ToggleAppliesTypedFieldsTogetherWithTheNewSelection) {
    WriteFile("standard.pks", WorkedFileText());
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // Not applied by "Update!": the point is that the click on an order button reads the
        // fields itself before it recomputes.
        Retype(dialog, ids::PositionEdit(1), "6.5");
        ClickButton(dialog, ids::OrderButton(3));
        EXPECT_FALSE(Checked(dialog, 3));
        EXPECT_EQ(gPeakSet.selected[Order(3)], 0);
        EXPECT_EQ(gPeakSet.position[Order(1)], 6.5f);
        ExpectFitIs(FitOf(gPeakSet, gDSpacingPair));
        // The worked file gives all eight orders a position and a breadth, so the opening selects
        // eight and taking order 3 out leaves seven.
        EXPECT_EQ(gBreadthQFit.n, 7.0f);

        // The second click has to bring back the full selection, not just the look of the button.
        ClickButton(dialog, ids::OrderButton(3));
        EXPECT_TRUE(Checked(dialog, 3));
        EXPECT_EQ(gPeakSet.selected[Order(3)], 1);
        EXPECT_EQ(gBreadthQFit.n, 8.0f);
    }));
}

TEST_F(AnalysisDialogTest, ClickingAnOrderWithPositionZeroSelectsIt) {
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // With position 0 the opening would leave this order off. A click is an explicit choice
        // and overrules that rule.
        Retype(dialog, ids::BreadthEdit(4), "0.3");
        ClickButton(dialog, ids::OrderButton(4));
        EXPECT_TRUE(Checked(dialog, 4));
        EXPECT_EQ(gPeakSet.selected[Order(4)], 1);
        EXPECT_EQ(gBreadthQFit.n, 1.0f);
        // The fit packs the selected orders from index 1, so order 4 as the sole one is entry 1.
        // Its position of 0 goes into the computation like any other.
        EXPECT_EQ(gBreadthQFit.x[1], BetaCosTheta(0.0f, 0.3f));
    }));
}

TEST_F(AnalysisDialogTest, SelectionButtonsAreIndependentSwitches) {
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // Clicked out of order and far apart, to show that no click switches another button off,
        // as it would in a group of radio buttons.
        ClickButton(dialog, ids::OrderButton(1));
        ClickButton(dialog, ids::OrderButton(8));
        ClickButton(dialog, ids::OrderButton(5));
        for (int l = 1; l <= kOrderCount; ++l) {
            const bool on = l == 1 || l == 5 || l == 8;
            EXPECT_EQ(Checked(dialog, l), on) << l;
            EXPECT_EQ(gPeakSet.selected[Order(l)], on ? 1 : 0) << l;
        }
    }));
}

// Save as.

TEST_F(AnalysisDialogTest, SaveWritesFieldTextsAndModelDSpacingsAndRefillsTheList) {
    WriteFile("b.pks", WorkedFileText());
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // A number, an empty text and a text that is no number: the file must hold them as they
        // stand in the fields, without reading or formatting them.
        Retype(dialog, ids::PositionEdit(1), "12.5");
        Retype(dialog, ids::PositionEdit(2), "");
        Retype(dialog, ids::PositionEdit(3), "abc");
        Retype(dialog, ids::kD1Edit, "99");  // typed, not applied: not saved
        Retype(dialog, ids::kSaveNameEdit, "run1");
        ClickButton(dialog, ids::kSaveButton);
        EXPECT_EQ(Field(dialog, ids::kFileLabel), "run1.pks");
        // The new name must be in the list at once, without opening the dialog again.
        EXPECT_EQ(ListTexts(dialog, ids::kFileList),
                  (std::vector<std::string>{"b.pks", "run1.pks"}));
        EXPECT_EQ(gPeakSet.position[Order(1)], 0.0f);  // save reads nothing into the model
    }));
    EXPECT_EQ(CurrentPeakFileName, "run1.pks");
    // Eighteen lines. Fields not typed in keep their display form "0.000", whereas the d-spacings
    // are written from the model as "14.2" and "10", not as the "14.200" shown or the 99 typed.
    EXPECT_EQ(ReadFile("run1.pks"),
              "12.5\r\n\r\nabc\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n"
              "0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n"
              "14.2\r\n10\r\n");
    // The name was new, so there was nothing to replace and no question to ask.
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(AnalysisDialogTest, SaveAddsTheExtensionOnlyWhereItIsMissing) {
    struct Row {
        const char* typed;
        const char* file;
    };
    // The extension is recognised whatever its case and is then left as typed. ".pk" is not the
    // extension, so it stays as part of the name and ".pks" is added. Blanks around the name are
    // dropped before that.
    const Row rows[] = {
        {"run1", "run1.pks"},     {"run2.pks", "run2.pks"},   {"RUN3.PKS", "RUN3.PKS"},
        {"run4.Pks", "run4.Pks"}, {"run5.pk", "run5.pk.pks"}, {" run6 ", "run6.pks"},
    };
    for (const Row& row : rows) {
        // The boxes belong to the fixture and last for the whole test, so each row starts by
        // clearing what the one before recorded.
        boxes_.shown.clear();
        ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
            Retype(dialog, ids::kSaveNameEdit, row.typed);
            ClickButton(dialog, ids::kSaveButton);
            EXPECT_EQ(Field(dialog, ids::kFileLabel), row.file);
        })) << row.typed;
        EXPECT_TRUE(boxes_.shown.empty()) << row.typed;
        EXPECT_EQ(CurrentPeakFileName, row.file);
        EXPECT_TRUE(std::filesystem::is_regular_file(Path(row.file))) << row.file;
    }
}

// A name without a stem would write the hidden file ".pks": refused with a
// message, nothing written, the label as it was.
TEST_F(AnalysisDialogTest, SaveRefusesANameWithoutAStem) {
    // Blanks alone count as no name, since they are trimmed, and the bare extension counts as none
    // in either case.
    for (const char* typed : {"", "   ", ".pks", ".PKS"}) {
        boxes_.shown.clear();
        ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
            Retype(dialog, ids::kSaveNameEdit, typed);
            ClickButton(dialog, ids::kSaveButton);
            EXPECT_EQ(Field(dialog, ids::kFileLabel), "standar.pks");
        })) << typed;
        ASSERT_EQ(boxes_.shown.size(), 1u) << typed;
        EXPECT_EQ(boxes_.shown[0].text,
                  "Type a name for the peak set file into the field beside \"Save as:\" first.");
        EXPECT_EQ(boxes_.shown[0].caption, "Lemvo");
        EXPECT_EQ(boxes_.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(CurrentPeakFileName, "standar.pks");
        // Holds after each row, so neither a ".pks" nor any other file was made on the way.
        EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << typed;
    }
}

// A file of that name, the default set read at every opening included, is
// replaced only after a Yes; No keeps it byte for byte and writes nothing.
TEST_F(AnalysisDialogTest, SaveAsksBeforeReplacingAFile) {
    struct Row {
        const char* typed;
        const char* file;
        int answer;
    };
    // The second row types the full name of the same file, to show that the question goes by the
    // composed name and not by the typed one. The third is the file that the opening reads.
    const Row rows[] = {
        {"run1", "run1.pks", IDNO},
        {"run1.pks", "run1.pks", IDYES},
        {"standard", "standard.pks", IDNO},
    };
    for (const Row& row : rows) {
        // Puts the old content back before each row, so no row depends on the answer of the one
        // before. As "standard.pks" it is also read at opening, but it begins with no number, so
        // the fields still come from the model.
        WriteFile(row.file, "old\r\n");
        // A name that none of the rows uses, so that a label changed wrongly and one left alone
        // look different.
        CurrentPeakFileName = "keep.pks";
        boxes_.shown.clear();
        boxes_.answers = {row.answer};
        ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
            Retype(dialog, ids::PositionEdit(1), "1.5");
            Retype(dialog, ids::kSaveNameEdit, row.typed);
            ClickButton(dialog, ids::kSaveButton);
            EXPECT_EQ(Field(dialog, ids::kFileLabel), row.answer == IDYES ? row.file : "keep.pks");
        })) << row.typed;
        ASSERT_EQ(boxes_.shown.size(), 1u) << row.typed;
        EXPECT_EQ(boxes_.shown[0].text,
                  std::string("File \"") + row.file + "\" already exists.  Replace it?");
        EXPECT_EQ(boxes_.shown[0].caption, "Save As");
        EXPECT_EQ(boxes_.shown[0].type, MB_YESNO | MB_ICONEXCLAMATION);
        if (row.answer == IDYES) {
            // The first twelve characters are the first two lines: "1.5" with its line end makes
            // 5, "0.000" with its line end makes 7.
            EXPECT_EQ(ReadFile(row.file).substr(0, 12), "1.5\r\n0.000\r\n");
            EXPECT_EQ(CurrentPeakFileName, row.file);
        } else {
            EXPECT_EQ(ReadFile(row.file), "old\r\n");
            EXPECT_EQ(CurrentPeakFileName, "keep.pks");
        }
    }
}

// A save that cannot write its file says so and changes nothing: the name and
// its label stay, and the old file (if any) keeps its content.
TEST_F(AnalysisDialogTest, FailedSaveIsReportedAndChangesNothing) {
    struct Row {
        const char* typed;
        const char* file;
        bool makeDirectory;  // the composed name is an existing directory
    };
    // Two ways to fail: the directory "no" does not exist, and "taken.pks" exists as a directory
    // and cannot be replaced by a file. The second raises no question about replacing it, as the
    // single box checked below shows.
    const Row rows[] = {
        {"no/r1", "no/r1.pks", false},
        {"taken", "taken.pks", true},
    };
    WriteFile("keep.pks", WorkedFileText());
    for (const Row& row : rows) {
        if (row.makeDirectory) {
            ASSERT_TRUE(std::filesystem::create_directory(Path(row.file)));
        }
        boxes_.shown.clear();
        CurrentPeakFileName = "keep.pks";
        ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
            // Taken before the save, so the check does not depend on how the list treats a
            // directory with the extension.
            const std::vector<std::string> listed = ListTexts(dialog, ids::kFileList);
            Retype(dialog, ids::kSaveNameEdit, row.typed);
            ClickButton(dialog, ids::kSaveButton);
            EXPECT_EQ(Field(dialog, ids::kFileLabel), "keep.pks");
            EXPECT_EQ(ListTexts(dialog, ids::kFileList), listed);
        })) << row.typed;
        ASSERT_EQ(boxes_.shown.size(), 1u) << row.typed;
        EXPECT_EQ(boxes_.shown[0].text,
                  std::string("Unable to write file \"") + row.file + "\" to disk");
        EXPECT_EQ(boxes_.shown[0].caption, "Lemvo");
        EXPECT_EQ(boxes_.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
        // The second text says why, as the file layer tells it.
        EXPECT_EQ(boxes_.shown[0].detail, WriteFileAtomically(row.file, "x").error);
        // The exact reason is pinned for the missing directory alone; for the existing directory
        // it is enough that the text equals that of the file layer.
        if (!row.makeDirectory) {
            EXPECT_NE(boxes_.shown[0].detail.find(std::strerror(ENOENT)), std::string::npos)
                << boxes_.shown[0].detail;
        }
        EXPECT_EQ(CurrentPeakFileName, "keep.pks");
        // True for the row that made a directory, which must survive, and false for the other,
        // where nothing may have been created.
        EXPECT_EQ(std::filesystem::is_directory(Path(row.file)), row.makeDirectory);
        EXPECT_EQ(ReadFile("keep.pks"), WorkedFileText());
    }
    // Nothing but the files of the test is left in the directory.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"keep.pks", "taken.pks"}));
}

// As an ordinary user, whom directory permissions bind.
TEST_F(AnalysisDialogTest, FailedSaveIntoReadOnlyDirectoryKeepsTheOldFile) {
    // The superuser may write into a read-only directory, so under that account the failure would
    // not happen. Without an ordinary user to act as, the test is skipped.
    const std::optional<testing::OrdinaryUser> user = testing::FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << testing::NoOrdinaryUserMessage();
    }
    WriteFile("run1.pks", "old\r\n");
    // Answers the question about replacing the file; the failure message that follows finds the
    // queue empty and gets the default answer.
    boxes_.answers = {IDYES};
    const std::filesystem::path dir = dir_.path();
    // The tree changes owner first, since the permissions set next are those of the owner and must
    // bind this user. Read and execute let the user list the directory and reach its files, but
    // not create, replace or remove any.
    testing::GiveTreeTo(dir, *user);
    std::filesystem::permissions(
        dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        Retype(dialog, ids::kSaveNameEdit, "run1");
        // Made after the dialog has opened and the name is typed, and gone when the script ends,
        // so the save is the step that runs under the other account.
        const testing::ActingAs acting(*user);
        ClickButton(dialog, ids::kSaveButton);
        EXPECT_EQ(Field(dialog, ids::kFileLabel), "standar.pks");
    }));
    // Gives the write permission back before the checks, so that the scratch directory can be
    // emptied when the fixture goes.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    // Yes to replacing the file, then the write fails.
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].text, "File \"run1.pks\" already exists.  Replace it?");
    EXPECT_EQ(boxes_.shown[1].text, "Unable to write file \"run1.pks\" to disk");
    EXPECT_NE(boxes_.shown[1].detail.find(std::strerror(EACCES)), std::string::npos)
        << boxes_.shown[1].detail;
    EXPECT_EQ(CurrentPeakFileName, "standar.pks");
    EXPECT_EQ(ReadFile("run1.pks"), "old\r\n");
}

// Pick from the file list.

TEST_F(AnalysisDialogTest, SaveThenPickRoundTripsOddFieldTexts) {
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        Retype(dialog, ids::PositionEdit(1), "12.5");
        Retype(dialog, ids::PositionEdit(2), "");
        Retype(dialog, ids::PositionEdit(3), "abc");
        Retype(dialog, ids::BreadthEdit(1), "0.4");
        Retype(dialog, ids::kSaveNameEdit, "run1");
        ClickButton(dialog, ids::kSaveButton);
    }));
    // Clears what the first run left in the records, so the texts and numbers seen after the pick
    // must come from the file.
    gPeakSet = PeakSet{};
    gDSpacingPair = DSpacingPair{};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        PickFile(dialog, "run1.pks");
        // A picked file shows its lines as they are, "12.5" and not "12.500"; the opening, in
        // contrast, formats numbers with three decimals.
        EXPECT_EQ(Field(dialog, ids::PositionEdit(1)), "12.5");
        EXPECT_EQ(Field(dialog, ids::PositionEdit(2)), "");
        EXPECT_EQ(Field(dialog, ids::PositionEdit(3)), "abc");
        EXPECT_EQ(Field(dialog, ids::BreadthEdit(1)), "0.4");
        EXPECT_EQ(Field(dialog, ids::kD1Edit), "14.2");
        EXPECT_EQ(Field(dialog, ids::kD2Edit), "10");
        EXPECT_EQ(Field(dialog, ids::kFileLabel), "run1.pks");
        EXPECT_TRUE(Checked(dialog, 1));
        // The empty position counts as 0, so order 2 is off, whereas order 1 has both of its
        // values.
        EXPECT_FALSE(Checked(dialog, 2));
    }));
    EXPECT_EQ(gPeakSet.position[Order(1)], 12.5f);
    EXPECT_EQ(gPeakSet.position[Order(2)], 0.0f);
    EXPECT_EQ(gPeakSet.position[Order(3)], 0.0f);
    EXPECT_EQ(gPeakSet.selected[Order(1)], 1);
    EXPECT_EQ(gPeakSet.selected[Order(2)], 0);
    EXPECT_EQ(gDSpacingPair.D1, 14.2f);
    EXPECT_EQ(gDSpacingPair.D2, 10.0f);
    EXPECT_EQ(CurrentPeakFileName, "run1.pks");
}

// Files written by hand and picked: the fields show the lines exactly as the
// line reader returns them (29 characters at most, long lines shifting the
// rest), and the model takes ReadNumber of each.
TEST_F(AnalysisDialogTest, PickShowsTheLinesAsReadAndAppliesTheirNumbers) {
    const std::vector<std::string> worked(kWorkedLines.begin(), kWorkedLines.end());
    // `expected` has the same layout as a file: eight positions, eight breadths, D1 and D2. The
    // checks below index it that way, with kOrderCount + l - 1 for the breadth of order l.
    struct Row {
        std::string name;
        std::vector<std::string> lines;     // written
        std::vector<std::string> expected;  // the 18 texts read back
    };
    std::vector<Row> rows;
    {
        // A first line of 35 characters: its last 6 become the second text.
        std::vector<std::string> lines = worked;
        // 3 + 26 characters fill the first text exactly; the blanks and "2.25" behind them make
        // the other 6.
        lines[0] = "1.5" + std::string(26, ' ') + "  2.25";
        std::vector<std::string> expected = {"1.5" + std::string(26, ' '), "  2.25"};
        // The split line takes two places, so the 16 lines at indices 1 to 16 fill the rest and
        // the last line is not reached. Each of them lands one field later than usual: the D1
        // line, index 16, ends up in the D2 edit.
        expected.insert(expected.end(), worked.begin() + 1, worked.begin() + 17);
        rows.push_back({"long35.pks", lines, expected});
    }
    {
        // Exactly 29 characters: the line end left behind reads as an empty text.
        std::vector<std::string> lines = worked;
        // 4 + 25 characters. The text is full before the line end is read, and the empty text that
        // results shifts the lines after it by one, as in the case above.
        lines[0] = "6.25" + std::string(25, 'x');
        std::vector<std::string> expected = {lines[0], ""};
        expected.insert(expected.end(), worked.begin() + 1, worked.begin() + 17);
        rows.push_back({"long29.pks", lines, expected});
    }
    {
        // Sixteen lines: D1 and D2 read as empty texts.
        std::vector<std::string> lines(worked.begin(), worked.begin() + 16);
        // An empty text reads as 0, so both d-spacings are 0 in this case; ExpectFitIs can compare
        // the result even where the fit is undefined.
        std::vector<std::string> expected = lines;
        expected.push_back("");
        expected.push_back("");
        rows.push_back({"short16.pks", lines, expected});
    }
    {
        // Blank and non-numeric lines and LF-only line ends.
        std::vector<std::string> lines = worked;
        lines[1] = "";
        lines[2] = "abc";
        // Index 9 is the breadth of order 2. The field keeps the blank and the "deg", while the
        // model gets the number that ReadNumber finds.
        lines[9] = " 0.5e0 deg";
        rows.push_back({"odd.pks", lines, lines});
    }
    for (const Row& row : rows) {
        std::string bytes = FileText(row.lines);
        if (row.name == "odd.pks") {
            // FileText writes CR LF; taking out the CR characters leaves the LF-only file.
            bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
        }
        WriteFile(row.name, bytes);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from empty records and a pair that is in none of the files, so values
        // left from the row before cannot pass for values read.
        gPeakSet = PeakSet{};
        gDSpacingPair = DSpacingPair{1.0f, 1.0f};
        ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
            PickFile(dialog, row.name);
            for (int l = 1; l <= kOrderCount; ++l) {
                EXPECT_EQ(Field(dialog, ids::PositionEdit(l)), row.expected[l - 1]) << l;
                EXPECT_EQ(Field(dialog, ids::BreadthEdit(l)), row.expected[kOrderCount + l - 1])
                    << l;
            }
            EXPECT_EQ(Field(dialog, ids::kD1Edit), row.expected[16]);
            EXPECT_EQ(Field(dialog, ids::kD2Edit), row.expected[17]);
            EXPECT_EQ(Field(dialog, ids::kFileLabel), row.name);
            PeakSet expected;
            for (int l = 1; l <= kOrderCount; ++l) {
                // Computed from the expected texts and not from the fields, so an error in the
                // display cannot hide one in the model.
                expected.position[Order(l)] = ReadNumber(row.expected[l - 1]);
                expected.breadth[Order(l)] = ReadNumber(row.expected[kOrderCount + l - 1]);
                // The rule for a picked file is the same as at opening: both numbers above zero,
                // otherwise the order is off.
                expected.selected[Order(l)] =
                    expected.position[Order(l)] > 0.0f && expected.breadth[Order(l)] > 0.0f ? 1 : 0;
                EXPECT_EQ(Checked(dialog, l), expected.selected[Order(l)] == 1) << l;
            }
            EXPECT_EQ(gPeakSet.position, expected.position);
            EXPECT_EQ(gPeakSet.breadth, expected.breadth);
            EXPECT_EQ(gPeakSet.selected, expected.selected);
            const DSpacingPair pair{ReadNumber(row.expected[16]), ReadNumber(row.expected[17])};
            EXPECT_EQ(gDSpacingPair.D1, pair.D1);
            EXPECT_EQ(gDSpacingPair.D2, pair.D2);
            ExpectFitIs(FitOf(expected, pair));
        }));
    }
}

TEST_F(AnalysisDialogTest, PickKeepsTheWholeLineTextsInTheModel) {
    // Beyond the 19 characters that a field gives when it is read.
    const std::string wide = "0.0000000000000000012345";
    std::vector<std::string> lines(kWorkedLines.begin(), kWorkedLines.end());
    lines[0] = wide;
    WriteFile("wide.pks", FileText(lines));
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        PickFile(dialog, "wide.pks");
        EXPECT_EQ(Field(dialog, ids::PositionEdit(1)), wide);
        // The pick takes the number from the line itself. Had it gone through the field, the
        // position would be 0 and order 1 would be off.
        EXPECT_EQ(gPeakSet.position[Order(1)], ReadNumber(wide));
        EXPECT_GT(gPeakSet.position[Order(1)], 0.0f);
        EXPECT_TRUE(Checked(dialog, 1));
        // Update! reads the field, and with it only its first 19 characters.
        ClickButton(dialog, ids::kUpdateButton);
        // The same field, still showing the same text, now gives 0, which shows that the two
        // commands read from different places.
        EXPECT_EQ(gPeakSet.position[Order(1)], 0.0f);
    }));
}

TEST_F(AnalysisDialogTest, ArrowKeysLoadEachFileInTurn) {
    for (const char* name : {"a.pks", "b.pks", "c.pks"}) {
        std::vector<std::string> lines(kWorkedLines.begin(), kWorkedLines.end());
        lines[0] = std::string(name, 1);  // "a", "b", "c": reads as 0
        WriteFile(name, FileText(lines));
    }
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // The click makes "a.pks" the current row, from which the arrow keys move. Each move must
        // load its file at once, without Enter or a click.
        PickFile(dialog, "a.pks");
        EXPECT_EQ(Field(dialog, ids::PositionEdit(1)), "a");
        PressKeyOn(dialog, ids::kFileList, Qt::Key_Down);
        EXPECT_EQ(Field(dialog, ids::kFileLabel), "b.pks");
        EXPECT_EQ(Field(dialog, ids::PositionEdit(1)), "b");
        PressKeyOn(dialog, ids::kFileList, Qt::Key_Down);
        EXPECT_EQ(Field(dialog, ids::kFileLabel), "c.pks");
        // Going back up shows that a file already visited is loaded again.
        PressKeyOn(dialog, ids::kFileList, Qt::Key_Up);
        EXPECT_EQ(Field(dialog, ids::kFileLabel), "b.pks");
    }));
    EXPECT_EQ(CurrentPeakFileName, "b.pks");
}

TEST_F(AnalysisDialogTest, DoubleClickNotificationLoadsNothingByItself) {
    WriteFile("a.pks", WorkedFileText());
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        PickFile(dialog, "a.pks");
        // Both the typed text and the marker would be overwritten by a load. The double click
        // falls on the row that is already selected, so the selection does not change and any load
        // would be due to the double click itself.
        Retype(dialog, ids::PositionEdit(1), "typed");
        CurrentPeakFileName = "marker";
        DoubleClickItem(dialog, ids::kFileList, IndexOf(dialog, ids::kFileList, "a.pks"));
        EXPECT_EQ(Field(dialog, ids::PositionEdit(1)), "typed");
        EXPECT_EQ(CurrentPeakFileName, "marker");
    }));
}

TEST_F(AnalysisDialogTest, PickedFileThatVanishedReadsAsEmpty) {
    WriteFile("gone.pks", WorkedFileText());
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // Removed after the opening has filled the list, so the name can still be picked although
        // the file is gone.
        std::filesystem::remove(Path("gone.pks"));
        PickFile(dialog, "gone.pks");
        for (int l = 1; l <= kOrderCount; ++l) {
            // A file that cannot be read gives empty texts for its lines, not the values shown
            // before; no order then has a position or a breadth.
            EXPECT_EQ(Field(dialog, ids::PositionEdit(l)), "") << l;
            EXPECT_FALSE(Checked(dialog, l)) << l;
        }
        EXPECT_EQ(Field(dialog, ids::kD1Edit), "");
    }));
    // The empty D1 is applied as 0 in place of 14.2, and the label's name follows the pick even
    // though nothing was read.
    EXPECT_EQ(gDSpacingPair.D1, 0.0f);
    EXPECT_EQ(CurrentPeakFileName, "gone.pks");
}

// Fine-tune.

struct Snapshot {
    // Copies of the records the refinement works on. The fit belongs to them because
    // RefineDSpacings is given it along with the pair and the peaks.
    DSpacingPair pair;
    PeakSet peaks;
    BreadthQFit fit;
};

Snapshot TakeSnapshot() {
    return {gDSpacingPair, gPeakSet, gBreadthQFit};
}

// The refinement the dialog runs, repeated on copies of the records it started
// from.
DSpacingPair RefinedPair(Snapshot start, RefinementLog& log) {
    // `start` is passed by value, so the refinement changes this copy and the caller's snapshot
    // stays as it was. The best pair is read from the copy afterwards.
    OrderQTable table;
    RefineDSpacings(start.pair, start.peaks, table, start.fit, log);
    return start.pair;
}

TEST_F(AnalysisDialogTest, FineTuneWithoutPickShowsTheBestPair) {
    WriteFile("standard.pks", WorkedFileText());
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    Snapshot start;
    // Stays -1 if the results dialog never opens, a value that no count can have, so the
    // comparison below then fails.
    int resultsShown = -1;
    bool cursorRestored = false;
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // Taken inside the run: the opening has by then read the file and rounded the d-spacings,
        // and that is the state the search starts from.
        start = TakeSnapshot();
        PushModalScript([&](TDialog& results) {
            resultsShown = results.GetCount(results_dialog_ids::kResultList);
            // Asked while the results dialog is open, because the wait cursor must be gone by the
            // time the user is to work in it.
            cursorRestored = !WaitCursorShown();
            CloseFromFrame(results);
        });
        ClickButton(dialog, ids::kFineTuneButton);
        RefinementLog log;
        const DSpacingPair best = RefinedPair(start, log);
        // The list shows at most 189 lines, however many the log holds.
        EXPECT_EQ(resultsShown, std::min<int>(log.count, 189));
        EXPECT_EQ(Field(dialog, ids::kD1Edit), FormatFixed3(best.D1));
        EXPECT_EQ(Field(dialog, ids::kD2Edit), FormatFixed3(best.D2));
        // The best pair passes through the fields, which keep three decimals, and is read back
        // from there. The expected pair takes the same way; compared with `best` itself, the check
        // could fail from the fourth decimal on.
        const DSpacingPair shown{ReadFieldNumber(FormatFixed3(best.D1)),
                                 ReadFieldNumber(FormatFixed3(best.D2))};
        EXPECT_EQ(gDSpacingPair.D1, shown.D1);
        EXPECT_EQ(gDSpacingPair.D2, shown.D2);
        ExpectFitIs(FitOf(gPeakSet, shown));
    }));
    EXPECT_TRUE(cursorRestored);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(AnalysisDialogTest, FineTunePickTakesTheDoubleClickedLine) {
    WriteFile("standard.pks", WorkedFileText());
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    std::string picked;
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        PushModalScript([&](TDialog& results) {
            const int last = results.GetCount(results_dialog_ids::kResultList) - 1;
            // At least two lines are needed, so that the last one is not also the first. If this
            // fails, the script returns early and the environment ends the results dialog with
            // IDCANCEL.
            ASSERT_GE(last, 1);
            picked = results.GetText(results_dialog_ids::kResultList, last);
            DoubleClickItem(results, results_dialog_ids::kResultList, last);
        });
        ClickButton(dialog, ids::kFineTuneButton);
        // Keeps both substr calls below within the text, as a start beyond its end would throw.
        ASSERT_GT(picked.size(), 19u);
        // In a line of the list the D1 column starts at character 10 and the D2 column at 19. No
        // length is given, because ReadNumber stops where the number ends.
        const float d1 = ReadNumber(picked.substr(10));
        const float d2 = ReadNumber(picked.substr(19));
        EXPECT_EQ(Field(dialog, ids::kD1Edit), FormatFixed3(d1));
        EXPECT_EQ(Field(dialog, ids::kD2Edit), FormatFixed3(d2));
        EXPECT_EQ(gDSpacingPair.D1, ReadFieldNumber(FormatFixed3(d1)));
        EXPECT_EQ(gDSpacingPair.D2, ReadFieldNumber(FormatFixed3(d2)));
    }));
}

TEST_F(AnalysisDialogTest, FineTuneReadsTypedValuesFirst) {
    WriteFile("standard.pks", WorkedFileText());
    gDSpacingPair = DSpacingPair{14.2f, 10.0f};
    ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
        // Left unapplied on purpose, so that the search can know of the 14.5 only if the button
        // reads the fields first.
        Retype(dialog, ids::kD1Edit, "14.5");
        PushModalScript([&](TDialog& results) { CloseFromFrame(results); });
        ClickButton(dialog, ids::kFineTuneButton);
    }));
    // The first log line holds the starting pair, the typed D1 among it.
    EXPECT_EQ(gRefinementLog.Line(1).substr(13, 6), "14.500");
}

// Above 100 Å the grid would be too large; at 0 Å or below it would be empty
// and nothing would be searched. Both are refused alike.
TEST_F(AnalysisDialogTest, FineTuneOutsideZeroToOneHundredAngstromIsRefused) {
    // `text` is typed into `edit`; `shown` is what that edit holds after the refusal, and `pair`
    // is what the model holds then.
    struct Case {
        int edit;
        const char* text;
        const char* shown;
        DSpacingPair pair;
    };
    // One value above the range and three at or below its lower end. The zero shows that the limit
    // itself is refused, and the last row shows that D2 is checked like D1, even when it is just
    // below zero.
    const Case cases[] = {
        {ids::kD1Edit, "150", "150.000", {150.0f, 10.0f}},
        {ids::kD1Edit, "-14.2", "-14.200", {-14.2f, 10.0f}},
        {ids::kD1Edit, "0", "0.000", {0.0f, 10.0f}},
        {ids::kD2Edit, "-0.001", "-0.001", {14.2f, -0.001f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The row before left its refused pair in the records, so the start values are set again.
        gDSpacingPair = DSpacingPair{14.2f, 10.0f};
        boxes_.shown.clear();
        bool resultsOpened = false;
        ASSERT_TRUE(WithDialog([&](TAnalysisDialog& dialog) {
            Retype(dialog, ids::kD1Edit, "14.2");
            Retype(dialog, ids::kD2Edit, "10");
            Retype(dialog, c.edit, c.text);
            Retype(dialog, ids::PositionEdit(1), "6.22");
            // A precaution: should the results dialog open after all, this closes it and notes the
            // fact, and the test fails instead of waiting.
            PushModalScript([&](TDialog& results) {
                resultsOpened = true;
                CloseFromFrame(results);
            });
            ClickButton(dialog, ids::kFineTuneButton);
            // In the expected case the script above was not used and is still queued. Left there,
            // it would be the first in line for the analysis dialog of the next row, which would
            // then run the wrong script.
            ClearModalScripts();
            ASSERT_EQ(boxes_.shown.size(), 1u);
            EXPECT_EQ(boxes_.shown[0].text, "Fine-tune needs d-spacings between 0 and 100 Å.");
            EXPECT_EQ(boxes_.shown[0].caption, "Lemvo");
            EXPECT_EQ(boxes_.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
            // The inputs read before the refusal stand, shown and computed.
            EXPECT_EQ(Field(dialog, c.edit), c.shown);
            EXPECT_EQ(gDSpacingPair.D1, c.pair.D1);
            EXPECT_EQ(gDSpacingPair.D2, c.pair.D2);
            EXPECT_EQ(gPeakSet.position[Order(1)], 6.22f);
            // The Q table follows the refused pair too: what is refused is the search, not the
            // reading and recomputing before it.
            EXPECT_EQ(gOrderQTable.Q, ComputeOrderQ(c.pair.D1, c.pair.D2));
        }));
        EXPECT_FALSE(resultsOpened);
    }
}

// Copy to clipboard.

TEST_F(AnalysisDialogTest, CopyButtonPutsThePictureOnTheClipboard) {
    // Emptied first, so that a picture found afterwards must come from this button and not from an
    // earlier test or program.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(
        WithDialog([&](TAnalysisDialog& dialog) { ClickButton(dialog, ids::kCopyButton); }));
    // Read after the dialog has closed, so the picture must not depend on the dialog still being
    // there.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("image/svg+xml"));
    EXPECT_TRUE(boxes_.shown.empty());
}

}  // namespace
}  // namespace lemvo
