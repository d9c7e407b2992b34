// Peak tables of other programs in the analysis dialog: dropped as a file, or
// pasted from a spreadsheet as a block of two columns. This executable runs
// under a decimal-comma locale (LC_ALL=de_DE.UTF-8).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/file_kind.h"
#include "analysis/fit_analysis.h"
#include "analysis/peak_input.h"
#include "cli/lemvo_cli.h"
#include "files/peak_table.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/number_text.h"
#include "model/peak_set.h"
#include "platform/message_box.h"
#include "resources/analysis_dialog_ids.h"
#include "tests/model/worked_example.h"
#include "tests/support/analysis_dialog_script.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_test.h"
#include "ui/analysis_dialog.h"
#include "ui/details_window.h"
#include "ui/peak_table_drop.h"
#include "ui/plot_window.h"
#include "ui/program_records.h"

namespace lemvo {
namespace {

namespace ids = analysis_dialog_ids;

// Drives the analysis dialog with peak tables and reads the outcome back from three places: the
// dialog's fields, the global records gPeakSet and gBreadthQFit, and the message boxes collected
// in boxes_. Most tests write a table to a file or put a block on the clipboard, then hand it over
// inside a script that InAnalysis runs on an open dialog. A dropped table is applied and fitted at
// once, while a pasted block only fills the fields and leaves the records alone until Update! is
// pressed.
class PeakTableWindowTest : public testing::WindowTest {
  protected:
    // The pair is set after the base class's set-up, so nothing done there can overwrite it. Tests
    // that do not type D1 and D2 run with this pair.
    void SetUp() override {
        WindowTest::SetUp();
        gDSpacingPair = test::kWorkedPair;
    }

    // Binary mode keeps tabs, line ends and the degree sign's bytes as given. The temporary stream
    // is destroyed at the end of its statement, so the file is flushed and closed before the path
    // is handed out for reading.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // An ASSERT that fails inside the script returns from the script alone, not from the test: a
    // loop around this call goes on with its next case.
    void InAnalysis(const std::function<void(TAnalysisDialog&)>& script) {
        testing::InAnalysisDialog(script);
    }

    static std::string Field(TDialog& dialog, int id) { return dialog.GetDlgItemText(id, 100); }
};

struct DroppedTable {
    // The name also selects the expected number of fit points below, so renaming a case can change
    // what is checked.
    const char* name;
    const char* bytes;
};

// With decimal commas and ';', with an order column, as a tab-separated export:
// each table's peaks reach their orders, the fields show them with decimal
// points, and the fit takes them at once.
TEST_F(PeakTableWindowTest, DroppedTableFillsTheDialog) {
    // The second table lists its rows as orders 3, 1, 2: 18.75 must end up in order 3 because of
    // the order column, although it stands in the first row.
    const DroppedTable tables[] = {
        {"peaks.csv",
         "2theta;FWHM\n6,22;0,40\n12,46;0,55\n18,75;0,25\n25,08;0,33\n31,50;0,62\n38,00;0,36\n"
         "44,62;0,22\n51,38;0,55\n"},
        {"ordered.csv", "order,pos,breadth\n3,18.75,0.25\n1,6.22,0.40\n2,12.46,0.55\n"},
        {"export.txt", "Position [°2θ]\tFWHM [°2θ]\n6,22\t0,40\n12,46\t0,55\n18,75\t0,25\n"},
    };
    for (const DroppedTable& t : tables) {
        const std::string path = Write(t.name, t.bytes);
        ASSERT_TRUE(IsDroppedPeakTable(path)) << t.name;
        InAnalysis([&](TAnalysisDialog& dialog) {
            // The file is dropped on the position field of order 5, yet 6.22 is expected in order
            // 1. Unlike a paste, a drop does not start at the field it lands on.
            ASSERT_TRUE(DropFile(dialog.Control(ids::PositionEdit(5)), path));
            // The streamed text is evaluated only when the expectation fails, that is when a box
            // was shown, so front() is not called on an empty list.
            EXPECT_TRUE(boxes_.shown.empty()) << t.name << ": " << boxes_.shown.front().detail;
            EXPECT_EQ(Field(dialog, ids::PositionEdit(1)), "6.22") << t.name;
            EXPECT_EQ(Field(dialog, ids::BreadthEdit(2)), "0.55") << t.name;
            EXPECT_EQ(Field(dialog, ids::PositionEdit(3)), "18.75") << t.name;
            // The record is read without pressing Update!, which proves that the drop applied the
            // values and did not merely fill the fields.
            EXPECT_EQ(gPeakSet.position[Order(3)], test::kWorkedPositions[3]) << t.name;
            EXPECT_EQ(gPeakSet.selected[Order(3)], 1) << t.name;
            // One point for each row: eight in peaks.csv, three in each of the other two tables.
            const int n = std::string(t.name) == "peaks.csv" ? 8 : 3;
            EXPECT_EQ(FitPointCount(gBreadthQFit), n) << t.name;
        });
    }
}

// A table's breadth errors make the details view offer the weighted fit, for
// as long as the breadths stay as the table gave them.
TEST_F(PeakTableWindowTest, TableErrorsOfferTheWeightedFitInTheDetails) {
    const std::string path = Write("errors.csv",
                                   "2theta,fwhm,fwhm_esd\n6.22,0.40,0.02\n12.46,0.55,0.03\n"
                                   "18.75,0.25,0.01\n25.08,0.33,0.02\n");
    InAnalysis([&](TAnalysisDialog& dialog) {
        ASSERT_TRUE(DropFile(dialog.Widget(), path));
        ASSERT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().detail;
        ASSERT_NE(dialog.PlotWindow, nullptr);
        TDetailsWindow* details = dialog.PlotWindow->ShowDetails();
        auto* weighted = details->findChild<QCheckBox*>("weightedFit");
        ASSERT_NE(weighted, nullptr);
        EXPECT_TRUE(weighted->isEnabled());
        weighted->click();
        EXPECT_TRUE(details->Details().statistics.weighted);
        // The old 0.55 is cleared first so that the typed digits replace it instead of joining it.
        ASSERT_TRUE(ClearText(dialog, ids::BreadthEdit(2)));
        ASSERT_TRUE(TypeText(dialog, ids::BreadthEdit(2), "0.5"));
        // Typed text counts only once Update! applies it. Breadth 2 is then 0.5 where the table
        // gave 0.55 with error 0.03, so weighting must be both unavailable and switched off,
        // although the box was ticked before.
        ClickButton(dialog, ids::kUpdateButton);
        EXPECT_FALSE(weighted->isEnabled());
        EXPECT_FALSE(details->Details().statistics.weighted);
    });
}

// The field's context menu pastes a block as Ctrl+V does.
TEST_F(PeakTableWindowTest, ContextMenuPasteFillsTheBlockToo) {
    InAnalysis([&](TAnalysisDialog& dialog) {
        QApplication::clipboard()->setText(QStringLiteral("25,08\t0,33\n31,50\t0,62\n"));
        QWidget* field = dialog.Control(ids::PositionEdit(4));
        bool chosen = false;
        // The timer is armed before the event is sent because chosen is checked straight after
        // sendEvent: the menu has to be handled while that call is still running. This is also why
        // the lambda may hold chosen by reference.
        QTimer::singleShot(0, [&chosen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                ADD_FAILURE() << "no menu";
                return;
            }
            for (QAction* action : menu->actions()) {
                // Only the start of the text is compared, since a menu entry's text can carry its
                // shortcut after the label.
                if (action->text().startsWith(QStringLiteral("&Paste"))) {
                    chosen = true;
                    action->trigger();
                }
            }
            // Triggering an action from code does not close the menu, so it is closed here whether
            // or not Paste was found; otherwise it would stay open.
            menu->close();
        });
        const QPoint where = field->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, where, field->mapToGlobal(where));
        QApplication::sendEvent(field, &event);
        ASSERT_TRUE(chosen);
        // The block starts at order 4, so its first row gives position 4 and its second row gives
        // breadth 5.
        EXPECT_EQ(Field(dialog, ids::PositionEdit(4)), "25.08");
        EXPECT_EQ(Field(dialog, ids::BreadthEdit(5)), "0.62");
    });
}

// The sample pattern is a pattern, not a table, however it is laid out.
TEST_F(PeakTableWindowTest, PatternsAndPeakSetFilesAreNoTables) {
    EXPECT_FALSE(IsDroppedPeakTable(std::string(LEMVO_SOURCE_DIR) + "/data/illite_smectite.xy"));
    EXPECT_FALSE(IsDroppedPeakTable(std::string(LEMVO_SOURCE_DIR) + "/data/standard.pks"));
    EXPECT_FALSE(IsDroppedPeakTable(Write("none.csv", "")));
    // These two rows hold the same values as the start of the accepted peaks.csv, but without a
    // header and under a pattern's extension.
    EXPECT_FALSE(IsDroppedPeakTable(Write("short.xy", "6.22 0.40\n12.46 0.55\n")));
    // A header with 2theta is not enough to make a table: the second column here holds counts, not
    // breadths.
    EXPECT_FALSE(IsDroppedPeakTable(Write("scan.csv", "2theta,counts\n2.00,1373\n2.02,1337\n")));
}

// One file through the analysis layer, lemvo-cli and the window gives the
// same numbers: the 32-bit fit the windows show and the statistics beside it.
TEST_F(PeakTableWindowTest, LayerCommandLineAndWindowAgreeOnOneFile) {
    const std::string path = Write("peaks.tsv",
                                   "Pos. [°2Th.]\tFWHM [°2Th.]\tesd\n6,22\t0,40\t0,01\n"
                                   "12,46\t0,55\t0,02\n18,75\t0,25\t0,01\n25,08\t0,33\t0,02\n"
                                   "31,50\t0,62\t0,03\n38,00\t0,36\t0,02\n44,62\t0,22\t0,01\n"
                                   "51,38\t0,55\t0,02\n");
    ASSERT_EQ(DetectFileKind(path).kind, FileKind::kPeakTable);
    TextReader reader = TextReader::OpenFile(path);
    const PeakTableResult table = ReadPeakTable(reader);
    ASSERT_TRUE(table.ok) << table.error;
    PeakInput input;
    // The same pair is typed as text for the command line and the dialog further down; all three
    // routes must use equal values for the exact comparisons to hold.
    input.pair = DSpacingPair{14.2f, 10.0f};
    const PeakAssignment assignment = AssignPeakOrders(table.table, 14.2f, 10.0f, kWavelength);
    ASSERT_TRUE(assignment.ok) << assignment.error;
    // The order of these steps matters: the assigned peaks go into the input first, RecomputeFit
    // then fills q and fit from them, and AnalyseFit reads both.
    TakePeakAssignment(assignment, input);
    OrderQTable q;
    BreadthQFit fit;
    RecomputeFit(input.pair, input.peaks, q, fit);
    const FitAnalysis layer = AnalyseFit(input, q, fit, AnalysisSettings{});
    ASSERT_EQ(FitPointCount(fit), 8);

    std::ostringstream out, err;
    const std::vector<std::string> words{"fit", path, "--d1", "14.2", "--d2", "10", "--json"};
    ASSERT_EQ(RunLemvoCli(words, out, err), 0) << err.str();
    const std::string json = out.str();
    // Nine significant digits identify a 32-bit float and 17 a double, so matching text means
    // matching values. R is looked for twice, once from the fit and once from the statistics.
    for (const std::string& member :
         {"\"slope\": " + FormatDecimal(fit.slope, 'g', 9),
          "\"intercept\": " + FormatDecimal(fit.intercept, 'g', 9),
          "\"R\": " + FormatDecimal(fit.R, 'g', 9), "\"R_text\": \"" + FormatFixed3(fit.R) + "\"",
          "\"R\": " + FormatDecimal(layer.statistics.R, 'g', 17),
          "\"mean_size\": " + FormatDecimal(layer.statistics.meanSize, 'g', 17)}) {
        EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
    }

    InAnalysis([&](TAnalysisDialog& dialog) {
        // The pair is typed before the drop because the drop fits at once and no Update! follows.
        ASSERT_TRUE(ClearText(dialog, ids::kD1Edit));
        ASSERT_TRUE(TypeText(dialog, ids::kD1Edit, "14.2"));
        ASSERT_TRUE(ClearText(dialog, ids::kD2Edit));
        ASSERT_TRUE(TypeText(dialog, ids::kD2Edit, "10"));
        ASSERT_TRUE(DropFile(dialog.Widget(), path));
        ASSERT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().detail;
        EXPECT_EQ(gBreadthQFit.slope, fit.slope);
        EXPECT_EQ(gBreadthQFit.intercept, fit.intercept);
        EXPECT_EQ(gBreadthQFit.R, fit.R);
        ASSERT_NE(dialog.PlotWindow, nullptr);
        const TDetailsWindow* details = dialog.PlotWindow->ShowDetails();
        EXPECT_EQ(details->Details().statistics.R, layer.statistics.R);
        EXPECT_EQ(details->Details().statistics.slope, layer.statistics.slope);
        EXPECT_EQ(details->Details().statistics.meanSize, layer.statistics.meanSize);
    });
}

// A table that cannot be read says which line and why and changes nothing.
TEST_F(PeakTableWindowTest, UnreadableTableIsReportedWithItsLine) {
    const std::string path = Write("bad.csv", "2theta,fwhm\n6.22,0.40\n12.46,abc\n");
    ASSERT_TRUE(IsDroppedPeakTable(path));
    InAnalysis([&](TAnalysisDialog& dialog) {
        // The row before the bad one is valid, so a table applied row by row would leave 6.22 in
        // order 1. Comparing with the earlier text shows that nothing was taken over.
        const std::string before = Field(dialog, ids::PositionEdit(1));
        ASSERT_TRUE(DropFile(dialog.Widget(), path));
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_NE(boxes_.shown[0].text.find("bad.csv"), std::string::npos);
        EXPECT_NE(boxes_.shown[0].detail.find("line 3"), std::string::npos)
            << boxes_.shown[0].detail;
        EXPECT_EQ(Field(dialog, ids::PositionEdit(1)), before);
    });
}

struct PasteCase {
    int order;  // the position field pasted into
    const char* clipboard;
    // Index 0 stands for order 1, hence the l - 1 in the checks.
    const char* positions[8];  // the position fields afterwards
    const char* breadths[8];
};

// Ctrl+V of a block fills downwards from the field's order (rows beyond order
// 8 are dropped); a single value is an ordinary paste.
TEST_F(PeakTableWindowTest, PastedBlockFillsPositionsAndBreadthsDownwards) {
    // In the second case the rows go to orders 7 and 8, and 58.1 would need order 9. In the first,
    // 0,40 is expected as 0.4, so a block's numbers are rewritten rather than copied as text.
    const PasteCase cases[] = {
        {1,
         "6,22\t0,40\r\n12,46\t0,55\r\n",
         {"6.22", "12.46", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000"},
         {"0.4", "0.55", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000"}},
        {7,
         "44.62\t0.22\n51.38\t0.55\n58.1\t0.7\n",
         {"0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "44.62", "51.38"},
         {"0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.22", "0.55"}},
        {2,
         "12.5",
         {"0.000", "12.5", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000"},
         {"0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000"}},
    };
    for (const PasteCase& c : cases) {
        InAnalysis([&](TAnalysisDialog& dialog) {
            QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
            // A single value is inserted like typed text, so the field must be empty or 12.5 would
            // join the 0.000 already there.
            ASSERT_TRUE(ClearText(dialog, ids::PositionEdit(c.order)));
            QWidget* field = dialog.Control(ids::PositionEdit(c.order));
            PressKey(field, Qt::Key_V, Qt::ControlModifier);
            for (int l = 1; l <= 8; ++l) {
                EXPECT_EQ(Field(dialog, ids::PositionEdit(l)), c.positions[l - 1])
                    << c.clipboard << " order " << l;
                EXPECT_EQ(Field(dialog, ids::BreadthEdit(l)), c.breadths[l - 1])
                    << c.clipboard << " order " << l;
            }
            // Filled as typing fills them: applied by Update!.
            EXPECT_EQ(gPeakSet.position[Order(c.order)], 0.0f);
        });
    }
}

}  // namespace
}  // namespace lemvo
