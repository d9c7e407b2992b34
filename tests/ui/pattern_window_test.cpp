// The pattern window driven as a user drives it, from the analysis dialog: a
// pattern file dropped onto the dialog or chosen after "Pattern...", the orders
// found and fitted, the table and the markers, "Use in analysis", the exports.
#include "ui/pattern_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/peaks_command.h"
#include "drawing/metafile.h"
#include "model/anode.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/number_text.h"
#include "model/peak_set.h"
#include "model/read_number.h"
#include "platform/picture_export.h"
#include "plot/peaks_picture.h"
#include "resources/analysis_dialog_ids.h"
#include "statistics/instrument_profile.h"
#include "tests/pattern/pattern_samples.h"
#include "tests/support/analysis_dialog_script.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_test.h"
#include "tests/ui/pattern_window_wait.h"
#include "ui/analysis_dialog.h"
#include "ui/details_window.h"
#include "ui/pattern_plot.h"
#include "ui/plot_window.h"
#include "ui/program_records.h"

namespace lemvo {
namespace {

namespace ids = analysis_dialog_ids;

// The scan that nearly all tests here load. Its contents are built into the expected numbers: 2901
// points from 2 to 60° (58° / 0.02° + 1), order 1 near 6.286° and order 5 near 26.35°. Another
// sample in its place would mean new numbers throughout.
const std::string kSample = std::string(LEMVO_SOURCE_DIR) + "/data/illite_smectite.xy";

using testing::Settled;

// Clicks the button, and waits for what the pattern window does on it.
void Click(QWidget* window, const QString& text) {
    QPushButton* button = FindButton(window, text);
    // ASSERT_NE returns from Click alone. A missing button marks the test as failed, but the
    // caller goes on with its next line.
    ASSERT_NE(button, nullptr) << text.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    // Only a pattern window is waited for. For any other widget the cast gives null, and Click
    // returns as soon as the mouse event has been handled.
    if (auto* pattern = qobject_cast<TPatternWindow*>(window)) {
        ASSERT_TRUE(Settled(pattern));
    }
}

// Row and column count from 0, so order 5 stands in row 4. The cell must have an item: item()
// gives null for one without, and the result is used unchecked.
QString Cell(TPatternWindow* window, int row, int column) {
    return window->Table()->item(row, column)->text();
}

// Inside namespace lemvo, `testing::` means lemvo::testing and hides GoogleTest's own namespace.
// The message boxes recorded in boxes_ and the folder dir_ come from the base class.
class PatternWindowTest : public testing::WindowTest {
  protected:
    // The base set-up runs first, so these two values have the last word on the global pair. A
    // test that needs other d-spacings assigns them again before it calls WithDialog.
    void SetUp() override {
        WindowTest::SetUp();
        gDSpacingPair.D1 = 17.0f;
        gDSpacingPair.D2 = 10.0f;
    }

    // Runs the analysis dialog with `script` and closes it afterwards.
    void WithDialog(const std::function<void(TAnalysisDialog&)>& script) {
        // A failed ASSERT inside `script` returns from the lambda only; whatever follows
        // WithDialog in the test still runs.
        testing::InAnalysisDialog(script);
    }

    // Drops the sample pattern onto the dialog and returns the window it opens.
    TPatternWindow* DropSample(TAnalysisDialog& dialog) {
        // EXPECT and not ASSERT, because the ASSERT macros need a function that returns void.
        // Callers therefore check the returned pointer themselves before using it.
        EXPECT_TRUE(DropFile(dialog.Widget(), kSample));
        EXPECT_TRUE(Settled(dialog.PatternWindow()));
        return dialog.PatternWindow();
    }
};

// One drop is enough: with D1 and D2 already set, the window reads the file, looks for the orders
// and fits them without a further click. The test then compares three views of that one result:
// the peaks, the table and the plot's description.
TEST_F(PatternWindowTest, ADroppedPatternOpensWithTheOrdersFound) {
    WithDialog([&](TAnalysisDialog& dialog) {
        TPatternWindow* window = DropSample(dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->CurrentPattern().x.size(), 2901u);
        // The strong orders are found and their rows say so.
        for (const int order : {1, 3, 5}) {
            // Orders count from 1 and table rows from 0, hence order - 1 below. Only orders 1, 3
            // and 5 are required to be fitted; the test says nothing of the others.
            const FittedPeak& peak = window->Peaks()[Order(order)];
            EXPECT_EQ(peak.status, PeakStatus::kFitted) << order;
            EXPECT_EQ(window->Table()->item(order - 1, TPatternWindow::kStatusColumn)->text(),
                      QStringLiteral("fitted"));
            // The expected text goes through the same formatter with four decimals, so the
            // comparison is exact and does not depend on how the last digit is rounded.
            EXPECT_EQ(window->Table()->item(order - 1, TPatternWindow::kPositionColumn)->text(),
                      QString::fromStdString(FormatDecimal(peak.position, 'f', 4)));
        }
        // The plot tells a screen reader what it shows.
        const QString description = window->Plot()->accessibleDescription();
        EXPECT_TRUE(description.startsWith(
            QStringLiteral("illite_smectite.xy: 2901 points from 2 to 60 degrees 2-theta")))
            << description.toStdString();
        EXPECT_TRUE(description.contains(QStringLiteral("orders found: 001 at 6.2")))
            << description.toStdString();
        EXPECT_EQ(window->Table()->accessibleName(), QStringLiteral("Basal orders"));
        // Errors reach the user through message boxes, which the fixture records. An empty list
        // shows that opening and fitting had nothing to report.
        EXPECT_TRUE(boxes_.shown.empty());
    });
}

// An instrument file's sample and instrument stand in the window's title.
TEST_F(PatternWindowTest, TheTitleNamesTheSampleAndInstrument) {
    // The last number is the count of points. 200 is well above the 10 a pattern needs, so the
    // file opens without a message.
    const lemvo::testing::Scan scan{2.0, 0.02, 200};
    dir_.Write("sample.xrdml", lemvo::testing::Xrdml2File({{scan}}));
    WithDialog([&](TAnalysisDialog& dialog) {
        ASSERT_TRUE(DropFile(dialog.Widget(), Path("sample.xrdml")));
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        // Only the end of the title is fixed here, so the window may put other words before the
        // file name.
        EXPECT_TRUE(window->windowTitle().endsWith(
            QStringLiteral("sample.xrdml – Illite-smectite <2 µm, Mg-EG (XPERT-3)")))
            << window->windowTitle().toStdString();
    });
}

// A Bruker RAW version 4 file counts no ranges: the file's line says it may
// end early, beside the scans read.
TEST_F(PatternWindowTest, TheFileLineSaysARawFourFileMayEndEarly) {
    // Two ranges, of 200 and 40 points. The expected line must count both, although the window
    // shows one scan at a time.
    dir_.Write("scan.raw", lemvo::testing::BrukerRaw4({{{2.0, 0.02, 200}}, {{5.0, 0.05, 40}}}));
    WithDialog([&](TAnalysisDialog& dialog) {
        ASSERT_TRUE(DropFile(dialog.Widget(), Path("scan.raw")));
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        auto* file = FindNamed<QLabel>(window, QStringLiteral("Pattern file"));
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(
            file->text().endsWith(QStringLiteral("; the file may end early: 2 ranges read")))
            << file->text().toStdString();
        // The description must repeat the visible line word for word, or a user of a screen reader
        // would miss the warning at its end.
        EXPECT_EQ(file->accessibleDescription(), file->text());
    });
}

// Counts per second without a counting time: the line of the file says the
// values are fitted as counts, and so does the status of every fitted order.
TEST_F(PatternWindowTest, CountsPerSecondWithoutTimeAreNotedWhereTheFitsStand) {
    // The sample is rewritten as a UXD file in counts per second. The intensities stay the same,
    // so the orders can still be found, and only the unit and the missing counting time differ.
    std::ifstream sample(kSample);
    std::vector<double> x, y;
    for (std::string line; std::getline(sample, line);) {
        std::istringstream fields(line);
        double a = 0, b = 0;
        // An empty line is harmless: line[0] is then the terminating null character, the two
        // numbers cannot be read, and the line is skipped like a comment.
        if (line[0] != '#' && fields >> a >> b) {
            x.push_back(a);
            y.push_back(b);
        }
    }
    // The step below divides by 2900 intervals, which is right only for 2901 points.
    ASSERT_EQ(x.size(), 2901u);
    // The new file lists intensities without angles, so start and step must give the angles back:
    // (60 - 2) / 2900 = 0.0200. Four decimals are enough to write that step exactly.
    std::string uxd = "_FILEVERSION=1\n_DRIVE=COUPLED\n_STEPSIZE=" +
                      FormatDecimal((x.back() - x.front()) / 2900.0, 'f', 4) +
                      "\n_START=" + FormatDecimal(x.front(), 'f', 4) + "\n_CPS\n";
    for (const double count : y) {
        uxd += FormatDecimal(count, 'f', 0) + "\n";
    }
    dir_.Write("cps.uxd", uxd);
    // One text serves both checks, so the file's line and the status of a fitted order must word
    // the note alike.
    const QString note = QStringLiteral(
        "counts per second without a counting time: the fit's σ takes them as counts");
    WithDialog([&](TAnalysisDialog& dialog) {
        ASSERT_TRUE(DropFile(dialog.Widget(), Path("cps.uxd")));
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        auto* file = FindNamed<QLabel>(window, QStringLiteral("Pattern file"));
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->text().endsWith(QStringLiteral("; ") + note))
            << file->text().toStdString();
        EXPECT_EQ(file->accessibleDescription(), file->text());
        int fitted = 0;
        for (int row = 0; row < kOrderCount; ++row) {
            // Order::AtRow takes a row counted from 0, whereas Order(l) takes an order counted
            // from 1. Mixing them up would pair each row with its neighbour's peak.
            if (window->Peaks()[Order::AtRow(row)].status == PeakStatus::kFitted) {
                ++fitted;
                EXPECT_TRUE(Cell(window, row, TPatternWindow::kStatusColumn).endsWith(note))
                    << Cell(window, row, TPatternWindow::kStatusColumn).toStdString();
            }
        }
        // The check in the loop applies to fitted orders only, so with none fitted it would pass
        // without testing anything. Three is the least that makes it count.
        EXPECT_GE(fitted, 3);
    });
}

// The window draws the picture lemvo-cli peaks --plot saves: the same records
// for the same file and d-spacings, with the orders found and without, in
// every view the window starts from; the export saves that picture.
TEST_F(PatternWindowTest, ThePictureIsTheOnePeaksPlotDraws) {
    // Each case states the same request twice, as command line words and as dialog values. The two
    // must agree, or the pictures differ for a reason that has nothing to do with drawing. The
    // second case has no d-spacings and turns on all peaks on both sides.
    struct Case {
        std::vector<std::string> words;
        float d1, d2;  // in the analysis dialog
        bool allPeaks;
    };
    const Case cases[] = {{{kSample, "--d1", "17", "--d2", "10"}, 17.0f, 10.0f, false},
                          {{kSample, "--all"}, 0.0f, 0.0f, true}};
    for (const Case& c : cases) {
        // Set before the dialog is opened, so that the dropped file is analysed with this case's
        // pair and not with the one from SetUp.
        gDSpacingPair.D1 = c.d1;
        gDSpacingPair.D2 = c.d2;
        WithDialog([&](TAnalysisDialog& dialog) {
            TPatternWindow* window = DropSample(dialog);
            ASSERT_NE(window, nullptr);
            if (c.allPeaks) {
                // Switching to all peaks starts a new search. Without the wait the picture could
                // be taken before its result is there.
                window->SetAllPeaks(true);
                ASSERT_TRUE(Settled(window));
            }
            Arguments args;
            std::string error;
            ASSERT_TRUE(ParseArguments(c.words, kPeaksCommand.options, 1, 1, args, error)) << error;
            std::ostringstream out, err;
            PeaksOutcome outcome;
            ASSERT_EQ(RunPeaks(args, out, err, outcome), kExitOk) << err.str();
            Metafile cli;
            RecordPeaksPicture(cli, outcome);
            // The window is asked for a picture of the command's frame size. Records hold
            // coordinates, so pictures of different sizes would differ in nearly every record.
            const Metafile shown = window->Plot()->Picture(cli.FrameWidth(), cli.FrameHeight());
            const std::vector<std::string> expected = cli.RecordTexts();
            const std::vector<std::string> drawn = shown.RecordTexts();
            // Two empty pictures would compare as equal. More than 100 records shows that there is
            // something to compare.
            ASSERT_GT(expected.size(), 100u);
            EXPECT_EQ(drawn.size(), expected.size());
            // With both ends given, std::mismatch stops at the shorter list. If the window drew
            // only the first part of the expected records, `at` would be drawn.end() with no
            // difference found, so the check below needs the sizes as well. The message names the
            // first record that differs.
            const auto [at, _] =
                std::mismatch(drawn.begin(), drawn.end(), expected.begin(), expected.end());
            EXPECT_TRUE(at == drawn.end() && drawn.size() == expected.size())
                << "record " << (at - drawn.begin()) << ": "
                << (at == drawn.end() ? std::string("(none)") : *at);
            EXPECT_EQ(shown.FrameWidth(), 1000);
            EXPECT_EQ(shown.FrameHeight(), 600);

            // The export writes that picture.
            SetSavePictureScript([&](const std::string&) { return Path("window.svg"); });
            // The script answers the file dialog in place of a user, so it has to be set before
            // the click that asks for the file name.
            Click(window, QStringLiteral("Export picture…"));
            // Binary mode keeps line ends as they were written; the content is compared byte for
            // byte below.
            std::ifstream in(Path("window.svg"), std::ios::binary);
            const std::string saved((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            // Rendered from the command's picture and not from the window's, so the saved file is
            // held against an independent source.
            const QByteArray svg = RenderPicture(cli, PictureFormat::kSvg);
            EXPECT_TRUE(saved ==
                        std::string(svg.constData(), static_cast<std::size_t>(svg.size())));
        });
    }
}

// A file dropped onto a field opens the pattern; the field keeps its text.
TEST_F(PatternWindowTest, AFileDroppedOntoAFieldOpensThePattern) {
    WithDialog([&](TAnalysisDialog& dialog) {
        // Read before the drop, so the last check holds for whatever the field contained, empty or
        // not.
        const std::string before = dialog.GetDlgItemText(ids::PositionEdit(1), 100);
        ASSERT_TRUE(DropFile(dialog.Control(ids::PositionEdit(1)), kSample));
        ASSERT_NE(dialog.PatternWindow(), nullptr);
        ASSERT_TRUE(Settled(dialog.PatternWindow()));
        EXPECT_EQ(dialog.PatternWindow()->CurrentPattern().x.size(), 2901u);
        EXPECT_EQ(dialog.GetDlgItemText(ids::PositionEdit(1), 100), before);
    });
}

// Without d-spacings the pattern shows by itself; "Find peaks" asks for them.
TEST_F(PatternWindowTest, WithoutDSpacingsThePatternOpensWithoutOrders) {
    // Zero stands for a d-spacing that has not been given. Both are cleared before the dialog
    // opens, so the drop finds nothing to compute orders from.
    gDSpacingPair.D1 = 0.0f;
    gDSpacingPair.D2 = 0.0f;
    WithDialog([&](TAnalysisDialog& dialog) {
        TPatternWindow* window = DropSample(dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(boxes_.shown.empty());
        EXPECT_EQ(window->CurrentPattern().x.size(), 2901u);
        for (int row = 0; row < kOrderCount; ++row) {
            // The rows exist but are blank. Qt treats a null and an empty QString as equal, so
            // QString() matches a cell with empty text.
            EXPECT_EQ(window->Table()->item(row, TPatternWindow::kStatusColumn)->text(), QString());
            EXPECT_EQ(window->Table()->item(row, TPatternWindow::kPositionColumn)->text(),
                      QString());
        }
        Click(window, QStringLiteral("Find peaks"));
        // ASSERT, because the next line reads the first box and must not do so when none was
        // shown. Up to the click the list was empty, so this one box comes from "Find peaks".
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].text, "Type D1 and D2 (Å) above 0 to find the orders.");
    });
}

// The second way in: the button asks for a file name and opens the same window as a drop does. The
// 2901 points at the end show that the chosen file was the one read.
TEST_F(PatternWindowTest, PatternButtonAsksForAFile) {
    std::string asked;
    // The script stores the caption through a reference to `asked`, so the variable has to outlive
    // the click. Returning a path means a file was chosen; std::nullopt would mean Cancel.
    SetOpenFileScript([&](const std::string& caption) -> std::optional<std::string> {
        asked = caption;
        return kSample;
    });
    WithDialog([&](TAnalysisDialog& dialog) {
        ASSERT_NE(dialog.Control(ids::kPatternButton), nullptr);
        ASSERT_TRUE(ClickButton(dialog, ids::kPatternButton));
        ASSERT_NE(dialog.PatternWindow(), nullptr);
        ASSERT_TRUE(Settled(dialog.PatternWindow()));
        EXPECT_EQ(asked, "Open pattern");
        EXPECT_EQ(dialog.PatternWindow()->CurrentPattern().x.size(), 2901u);
    });
}

// Follows the values along the whole path: from the fitted peaks through the button into the
// dialog's position and breadth fields and order buttons, and from there into the global peak set
// and the breadth fit. The sixteen fields are a position and a breadth for each of eight orders.
TEST_F(PatternWindowTest, UseInAnalysisFillsTheSixteenFieldsAndRecomputes) {
    WithDialog([&](TAnalysisDialog& dialog) {
        TPatternWindow* window = DropSample(dialog);
        ASSERT_NE(window, nullptr);
        // Leave order 2 out by its check box.
        QTableWidgetItem* use2 = window->Table()->item(1, TPatternWindow::kUseColumn);
        // Row 1 is order 2. Taking out an order that may well be fitted shows that the check box
        // decides too, and not the fit alone.
        use2->setCheckState(Qt::Unchecked);
        Click(window, QStringLiteral("Use in analysis"));
        int selected = 0;
        for (int l = 1; l <= kOrderCount; ++l) {
            const FittedPeak& peak = window->Peaks()[Order(l)];
            const std::string position = dialog.GetDlgItemText(ids::PositionEdit(l), 100);
            const std::string breadth = dialog.GetDlgItemText(ids::BreadthEdit(l), 100);
            // An order is left out for either of two reasons, unchecked here or not fitted. Both
            // must leave the fields empty and the order's button off, so that no old number enters
            // the analysis.
            if (l == 2 || peak.status != PeakStatus::kFitted) {
                EXPECT_EQ(position, "") << l;
                EXPECT_EQ(breadth, "") << l;
                EXPECT_EQ(dialog.IsDlgButtonChecked(ids::OrderButton(l)), BST_UNCHECKED) << l;
                continue;
            }
            ++selected;
            // Read back within 0.0001°.
            EXPECT_LE(std::abs(ReadFieldNumber(position) - peak.position), 1e-4) << l;
            // A field with four decimals is off by at most 0.00005, so 1e-4 allows for the
            // rounding and still catches a wrong breadth.
            EXPECT_LE(std::abs(ReadFieldNumber(breadth) - peak.integralBreadth), 1e-4) << l;
            EXPECT_EQ(dialog.IsDlgButtonChecked(ids::OrderButton(l)), BST_CHECKED) << l;
            EXPECT_EQ(gPeakSet.selected[Order(l)], 1) << l;
        }
        // Keeps the loop from passing with next to nothing handed over; the check boxes and
        // statuses alone would allow that.
        EXPECT_GE(selected, 3);
        // The count is stored as a float. Small whole numbers are exact in a float, so plain
        // equality is right, and it shows that the analysis was computed again with just these
        // orders.
        EXPECT_EQ(gBreadthQFit.n, static_cast<float>(selected));
        EXPECT_EQ(dialog.GetDlgItemText(ids::kD1Edit, 100), "17.000");
        EXPECT_EQ(dialog.GetDlgItemText(ids::kD2Edit, 100), "10.000");

        // The FWHM instead of the integral breadth.
        window->SetBreadthChoice(BreadthChoice::kFwhm);
        // Changing the choice alone is not taken as a hand-over; the button is pressed again to
        // send the new breadths to the dialog.
        Click(window, QStringLiteral("Use in analysis"));
        const FittedPeak& first = window->Peaks()[Order(1)];
        EXPECT_LE(
            std::abs(ReadFieldNumber(dialog.GetDlgItemText(ids::BreadthEdit(1), 100)) - first.fwhm),
            1e-4);
    });
}

// A start value can be moved in two ways, by dragging the marker in the plot and by typing into
// the table. Both must lead to a new fit, and the start column must show where the marker was let
// go.
TEST_F(PatternWindowTest, DraggingAMarkerMovesTheStartAndRefits) {
    WithDialog([&](TAnalysisDialog& dialog) {
        TPatternWindow* window = DropSample(dialog);
        ASSERT_NE(window, nullptr);
        // The plot gets its final size only when the layout has run. The marker's pixel is read
        // after that, or the mouse would press beside it.
        window->resize(1000, 700);
        QApplication::processEvents();
        PatternPlot* plot = window->Plot();
        const std::optional<QPoint> marker = plot->MarkerPoint(5);
        ASSERT_TRUE(marker.has_value());
        const double before = window->Peaks()[Order(5)].position;
        // Six pixels to the right are a small but real move: with 58° across roughly 1000 pixels
        // at most, they come to about 0.35° or more. That is still near enough for the fit to
        // return to the same reflection.
        const QPoint target = *marker + QPoint(6, 0);
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, *marker);
        // The event is built by hand to state that the left button is held during the move. The
        // button that changed is NoButton, as for any move; the held buttons are what tell a drag
        // from a hovering pointer.
        QMouseEvent move(QEvent::MouseMove, QPointF(target), plot->mapToGlobal(QPointF(target)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, target);
        ASSERT_TRUE(Settled(window));
        const double start = ReadFieldNumber(
            window->Table()->item(4, TPatternWindow::kStartColumn)->text().toStdString());
        // The expected start is the angle under the pixel where the button was released. The
        // tolerance covers the rounding of the cell's text.
        EXPECT_NEAR(start, plot->TwoThetaAt(target.x()), 0.001);
        // Moved a little, the fit finds the same reflection again.
        EXPECT_EQ(window->Peaks()[Order(5)].status, PeakStatus::kFitted);
        EXPECT_NEAR(window->Peaks()[Order(5)].position, before, 0.01);

        // Typing a start into the table moves it too: to an empty place, nothing is found.
        window->Table()->item(4, TPatternWindow::kStartColumn)->setText(QStringLiteral("55.0"));
        // setText makes the table report a changed item, as finishing an edit would. The refit
        // follows from that, so the status must not be read before the window has settled.
        ASSERT_TRUE(Settled(window));
        EXPECT_NE(window->Peaks()[Order(5)].status, PeakStatus::kFitted);
        // MarkerPoint gives nothing for an order without a fitted peak, so callers have to test
        // the result before using it.
        EXPECT_FALSE(plot->MarkerPoint(5).has_value());
    });
}

// Follows the visible range through three steps that build on each other: full range, one wheel
// step, a dragged box, then back to the full range. The order matters, as the box is measured in
// pixels of the view the wheel left behind.
TEST_F(PatternWindowTest, WheelBoxAndResetChangeTheView) {
    WithDialog([&](TAnalysisDialog& dialog) {
        TPatternWindow* window = DropSample(dialog);
        ASSERT_NE(window, nullptr);
        window->resize(1000, 700);
        QApplication::processEvents();
        PatternPlot* plot = window->Plot();
        EXPECT_EQ(plot->ViewLow(), 2.0);
        EXPECT_EQ(plot->ViewHigh(), 60.0);
        // 31° is the middle of 2 to 60°, so the pointer stands in the centre of the plot when the
        // wheel turns.
        const QPoint centre(static_cast<int>(plot->PixelOf(31.0)), plot->height() / 2);
        // An angle delta of 120 is one notch of an ordinary wheel; the positive sign means turned
        // away from the user.
        QWheelEvent wheel(QPointF(centre), plot->mapToGlobal(QPointF(centre)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &wheel);
        // One notch leaves 0.8 of the width: 0.8 × 58° = 46.4°. Only the width is checked, not
        // where the new range begins.
        EXPECT_NEAR(plot->ViewHigh() - plot->ViewLow(), 0.8 * 58.0, 1e-6);
        // A box from 10° to 20°.
        const int y = plot->height() / 3;
        // PixelOf is asked again after the wheel, because the same angle now lies at another
        // pixel. The box starts a third of the way down, and the second corner lies 60 pixels
        // lower, which gives the box a height.
        const QPoint from(static_cast<int>(plot->PixelOf(10.0)), y);
        const QPoint to(static_cast<int>(plot->PixelOf(20.0)), y + 60);
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), plot->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
        // The corners are cut to whole pixels, so each limit can be off by up to a pixel. At 46.4°
        // across several hundred pixels that stays below 0.1°.
        EXPECT_NEAR(plot->ViewLow(), 10.0, 0.1);
        EXPECT_NEAR(plot->ViewHigh(), 20.0, 0.1);
        // The low limit is taken from the plot itself, so this checks that the description follows
        // the view and does not depend on the exact pixel of the drag.
        EXPECT_TRUE(plot->accessibleDescription().contains(
            QString::fromStdString("in view " + FormatDecimal(plot->ViewLow(), 'f', 2) + " to ")))
            << plot->accessibleDescription().toStdString();
        Click(window, QStringLiteral("Reset view"));
        EXPECT_EQ(plot->ViewLow(), 2.0);
        EXPECT_EQ(plot->ViewHigh(), 60.0);
        // The intensity scales.
        QComboBox* scale = nullptr;
        // The box is found by its accessible name, so the test does not depend on the layout or on
        // the number of other combo boxes. The pointer stays null when no name matches.
        for (QComboBox* box : window->findChildren<QComboBox*>()) {
            if (box->accessibleName() == QStringLiteral("Intensity scale")) {
                scale = box;
            }
        }
        ASSERT_NE(scale, nullptr);
        // Linear comes last on purpose of the check: it is then reached from Log by a real change
        // and cannot pass merely because the plot was linear already.
        const std::pair<QString, IntensityScale> scales[] = {
            {QStringLiteral("Square root"), IntensityScale::kSquareRoot},
            {QStringLiteral("Log"), IntensityScale::kLog},
            {QStringLiteral("Linear"), IntensityScale::kLinear}};
        for (const auto& [name, expected] : scales) {
            // Setting the index is enough here, with no `activated` signal sent by hand as the
            // scan and correction boxes need. A name that is not in the list gives index -1 and
            // fails the check that follows.
            scale->setCurrentIndex(scale->findText(name));
            EXPECT_EQ(plot->Scale(), expected) << name.toStdString();
        }
    });
}

TEST_F(PatternWindowTest, ExportsTheTableAndThePicture) {
    WithDialog([&](TAnalysisDialog& dialog) {
        TPatternWindow* window = DropSample(dialog);
        ASSERT_NE(window, nullptr);
        // Tables and pictures ask for their file names through separate scripts, this one for the
        // table and SetSavePictureScript for the picture.
        SetSaveAsScript([&](const std::string&) { return Path("peaks.csv"); });
        Click(window, QStringLiteral("Export table…"));
        std::ifstream csv(Path("peaks.csv"));
        std::string header;
        std::getline(csv, header);
        EXPECT_EQ(header,
                  "order,position_2theta_deg,d_A,fwhm_2theta_deg,integral_breadth_2theta_deg,"
                  "height_counts,area_counts_2theta_deg,eta,sigma_position_2theta_deg,"
                  "sigma_fwhm_2theta_deg,sigma_integral_breadth_2theta_deg,start_2theta_deg,used,"
                  "status");
        std::string first;
        std::getline(csv, first);
        // Only the first digits of the position are fixed, since later ones may shift with the
        // fit. The end of the row must show the order as used and fitted.
        EXPECT_TRUE(first.starts_with("1,6.28")) << first;
        EXPECT_TRUE(first.ends_with(",yes,fitted")) << first;
        // Starts at 1 because the first data row has been read already. The total is 8, one row
        // for each order, so orders without a fit are exported too.
        int rows = 1;
        for (std::string line; std::getline(csv, line);) {
            ++rows;
        }
        EXPECT_EQ(rows, 8);

        const std::pair<const char*, std::string> pictures[] = {
            {"pattern.svg", "<?xml"}, {"pattern.png", "\x89PNG"}, {"pattern.pdf", "%PDF"}};
        for (const auto& [name, magic] : pictures) {
            // `name = name` makes an ordinary copy for the lambda, since not every compiler lets a
            // lambda capture a structured binding as it stands. The extension of the returned path
            // is all that differs between the rounds, so it decides the format.
            SetSavePictureScript([&, name = name](const std::string&) { return Path(name); });
            Click(window, QStringLiteral("Export picture…"));
            std::ifstream in(Path(name), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            // The first bytes tell the format of the content itself, which a correct file
            // extension alone would not prove.
            EXPECT_TRUE(bytes.starts_with(magic)) << name;
            EXPECT_GT(bytes.size(), 1000u) << name;
        }
        EXPECT_TRUE(boxes_.shown.empty());
    });
}

// Without orders: every peak above the noise, listed in increasing 2θ, and none
// of them handed to the analysis.
TEST_F(PatternWindowTest, AllPeaksListsEveryPeakWithoutOrders) {
    WithDialog([&](TAnalysisDialog& dialog) {
        TPatternWindow* window = DropSample(dialog);
        ASSERT_NE(window, nullptr);
        window->SetAllPeaks(true);
        ASSERT_TRUE(Settled(window));
        // A reference to the window's own list. It is used only up to the switch back to orders
        // below, which may change that list.
        const std::vector<FittedPeak>& all = window->AllPeaks();
        ASSERT_GE(all.size(), 5u);
        EXPECT_EQ(window->Table()->rowCount(), static_cast<int>(all.size()));
        EXPECT_EQ(window->Table()->item(0, TPatternWindow::kOrderColumn)->text(),
                  QStringLiteral("#1"));
        for (std::size_t i = 1; i < all.size(); ++i) {
            // Strictly less, so the same peak listed twice would fail as well as a wrong order.
            EXPECT_LT(all[i - 1].position, all[i].position);
        }
        // The strongest reflection, 001 of the orders, is among them.
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const FittedPeak& p) {
            // The tolerance of 0.02° is one step of the scan, close enough to tell this peak from
            // its neighbours.
            return p.status == PeakStatus::kFitted && std::abs(p.position - 6.286) < 0.02;
        }));
        EXPECT_TRUE(
            window->Plot()->accessibleDescription().contains(QStringLiteral("peaks found: #1 at")));
        // A peak without an order has no field in the analysis to go to, so the button must be off
        // and not merely do nothing.
        EXPECT_FALSE(FindButton(window, QStringLiteral("Use in analysis"))->isEnabled());
        const std::string csv = window->TableCsv();
        // A line break followed at once by a comma is a row whose first field, the order, is
        // empty.
        EXPECT_NE(csv.find("\n,"), std::string::npos);  // rows without an order
        // Back to the orders.
        window->SetAllPeaks(false);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(window->Table()->rowCount(), kOrderCount);
        EXPECT_TRUE(FindButton(window, QStringLiteral("Use in analysis"))->isEnabled());
        EXPECT_TRUE(boxes_.shown.empty());
    });
}

// The sample is opened first so that there is something to lose. The refused file, with 2 points
// where 10 are needed, must give exactly one message and leave the 2901 points in place.
TEST_F(PatternWindowTest, AFileThatCannotBeReadIsReportedAndChangesNothing) {
    { std::ofstream(Path("short.xy")) << "1 2\n2 3\n"; }
    WithDialog([&](TAnalysisDialog& dialog) {
        TPatternWindow* window = DropSample(dialog);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(DropFile(dialog.Widget(), Path("short.xy")));
        ASSERT_TRUE(Settled(window));
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].text,
                  Path("short.xy") + ": 2 points; a pattern needs at least 10");
        EXPECT_EQ(window->CurrentPattern().x.size(), 2901u);
    });
}

// The scans have 30 and 40 points, so the number of points alone shows which one is in use.
// Opening the file takes the first scan without asking.
TEST_F(PatternWindowTest, AScanOfSeveralIsChosenInTheWindow) {
    { std::ofstream(Path("two.xrdml")) << testing::XrdmlFile({{2.0, 0.02, 30}, {10.0, 0.05, 40}}); }
    WithDialog([&](TAnalysisDialog& dialog) {
        ASSERT_TRUE(DropFile(dialog.Widget(), Path("two.xrdml")));
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        QComboBox* scan = nullptr;
        for (QComboBox* box : window->findChildren<QComboBox*>()) {
            if (box->accessibleName() == QStringLiteral("Scan")) {
                scan = box;
            }
        }
        ASSERT_NE(scan, nullptr);
        ASSERT_EQ(scan->count(), 2);
        EXPECT_EQ(scan->currentText(), QStringLiteral("1 of 2"));
        EXPECT_EQ(window->CurrentPattern().x.size(), 30u);
        scan->setCurrentIndex(1);
        // setCurrentIndex does not send `activated`, which Qt keeps for choices made by the user.
        // It is sent by hand here, as the window is expected to act on it.
        emit scan->activated(1);
        ASSERT_TRUE(Settled(window));
        // Blocks count from 1 and the entries of the combo box from 0, so entry 1 is block 2.
        EXPECT_EQ(window->CurrentPattern().block, 2);
        EXPECT_EQ(window->CurrentPattern().x.size(), 40u);
    });
}

// The instrument correction chosen in the window: the table shows the chosen
// breadth measured and corrected (a status where nothing is left), "Use in
// analysis" hands the corrected breadths over and the export adds them.
TEST_F(PatternWindowTest, AnInstrumentFileCorrectsTheShownHandedAndExportedBreadths) {
    // A line in 2θ: narrow at the low orders, above order 5's FWHM (0.351°) at
    // 26.35° and below the others.
    {
        // The line gives FWHM = 0.16 + 0.0075 × 2θ. At order 1, near 6.29°, that is about 0.207°.
        // At order 5, near 26.35°, it is about 0.358°, more than the 0.351° measured, so nothing
        // would be left there. Both angles lie within the range of 5 to 45°.
        std::ofstream(Path("lab.instrument"))
            << "# the diffractometer's own FWHM\nlemvo-instrument 1\nform polynomial\n"
               "coefficients 0.16 0.0075 0\neta 0.5\nrange 5 45\npoints 2\n"
               "note straight line from 2 peaks\n";
    }
    WithDialog([&](TAnalysisDialog& dialog) {
        TPatternWindow* window = DropSample(dialog);
        ASSERT_NE(window, nullptr);
        QComboBox* choice = FindNamed<QComboBox>(window, QStringLiteral("Instrument correction"));
        QLabel* note = FindNamed<QLabel>(window, QStringLiteral("Instrument correction in use"));
        ASSERT_NE(choice, nullptr);
        ASSERT_NE(note, nullptr);
        // By default nothing is corrected and the new columns are not shown.
        EXPECT_EQ(choice->currentText(), QStringLiteral("None"));
        EXPECT_EQ(note->text(), QStringLiteral("No instrument correction"));
        for (int column : {TPatternWindow::kInstrumentColumn, TPatternWindow::kCorrectedColumn,
                           TPatternWindow::kCorrectionColumn}) {
            EXPECT_TRUE(window->Table()->isColumnHidden(column)) << column;
        }
        // Kept from before any correction. It serves twice below: its header must open the
        // corrected export, and the whole text must come back once the correction is off.
        const std::string measuredCsv = window->TableCsv();

        std::string caption;
        SetOpenFileScript([&](const std::string& asked) -> std::optional<std::string> {
            caption = asked;
            return Path("lab.instrument");
        });
        Click(window, QStringLiteral("Instrument file…"));
        EXPECT_EQ(caption, "Open instrument file");
        // Checked before the optional is opened below. Loading a file has also moved the choice to
        // "Instrument file" without the user touching that box.
        ASSERT_TRUE(window->Instrument().has_value());
        EXPECT_EQ(choice->currentText(), QStringLiteral("Instrument file"));
        EXPECT_TRUE(
            note->text().startsWith(QStringLiteral("lab.instrument: straight line from 2 peaks")))
            << note->text().toStdString();
        EXPECT_FALSE(window->Table()->isColumnHidden(TPatternWindow::kCorrectedColumn));
        EXPECT_EQ(window->Table()->horizontalHeaderItem(TPatternWindow::kCorrectedColumn)->text(),
                  QStringLiteral("Corrected int. breadth (°2θ)"));

        // Each row as the shared correction gives it, with the peak's own η.
        const InstrumentProfile& profile = *window->Instrument();
        // Calls the same correction function as the rest of the program. The test thus checks that
        // the window passes on the right peak, breadth and η, and not whether the correction
        // formula itself is right.
        auto expected = [&](int order, BreadthChoice breadth) {
            const FittedPeak& p = window->Peaks()[Order(order)];
            return CorrectFittedBreadth(
                profile, FittedBreadths{p.position, p.fwhm, p.integralBreadth, p.eta}, breadth);
        };
        for (int order : {1, 3, 5}) {
            const CorrectedBreadth c = expected(order, BreadthChoice::kIntegral);
            const int row = order - 1;
            EXPECT_EQ(Cell(window, row, TPatternWindow::kBreadthColumn).toStdString(),
                      FormatDecimal(window->Peaks()[Order::AtRow(row)].integralBreadth, 'f', 4));
            EXPECT_EQ(Cell(window, row, TPatternWindow::kInstrumentColumn).toStdString(),
                      FormatDecimal(c.instrument, 'f', 4));
            // The fit of order 5 is good, but its breadth is below the instrument's. The corrected
            // cell stays blank and the next column gives the reason, so no zero or negative
            // breadth is shown.
            if (order == 5) {
                EXPECT_EQ(c.status, CorrectedBreadth::Status::kNotPositive);
                EXPECT_EQ(Cell(window, row, TPatternWindow::kCorrectedColumn), QString());
                EXPECT_EQ(Cell(window, row, TPatternWindow::kCorrectionColumn),
                          QStringLiteral("not above the instrument's"));
            } else {
                EXPECT_EQ(c.status, CorrectedBreadth::Status::kCorrected) << order;
                EXPECT_LT(c.corrected, window->Peaks()[Order::AtRow(row)].integralBreadth);
                EXPECT_EQ(Cell(window, row, TPatternWindow::kCorrectedColumn).toStdString(),
                          FormatDecimal(c.corrected, 'f', 4));
                EXPECT_EQ(Cell(window, row, TPatternWindow::kCorrectionColumn),
                          QStringLiteral("corrected"));
            }
        }

        // "Use in analysis": corrected breadths, and order 5 left out.
        Click(window, QStringLiteral("Use in analysis"));
        EXPECT_EQ(dialog.GetDlgItemText(ids::BreadthEdit(1), 100),
                  FormatDecimal(expected(1, BreadthChoice::kIntegral).corrected, 'f', 4));
        // Fitted and still checked, yet without a corrected breadth to hand over. The position is
        // left out too, since an order needs both numbers to take part.
        EXPECT_EQ(dialog.GetDlgItemText(ids::PositionEdit(5), 100), "");
        EXPECT_EQ(dialog.GetDlgItemText(ids::BreadthEdit(5), 100), "");
        EXPECT_EQ(dialog.IsDlgButtonChecked(ids::OrderButton(5)), BST_UNCHECKED);
        EXPECT_EQ(gPeakSet.selected[Order(5)], 0);
        EXPECT_EQ(gPeakSet.selected[Order(1)], 1);
        // A corrected breadth has no standard error of its own: no weighted fit.
        ASSERT_NE(dialog.PlotWindow, nullptr);
        TDetailsWindow* details = dialog.PlotWindow->ShowDetails();
        ASSERT_NE(details, nullptr);
        auto* weighted = details->findChild<QCheckBox*>("weightedFit");
        ASSERT_NE(weighted, nullptr);
        // The weights would come from standard errors of the breadths. The check box is found by
        // object name, and the same pointer is used again at the end, when uncorrected breadths
        // bring the weighting back.
        EXPECT_FALSE(weighted->isEnabled());

        // The FWHM chosen: its own correction.
        window->SetBreadthChoice(BreadthChoice::kFwhm);
        // Read with no wait in between: a new choice of breadth recomputes the columns from the
        // peaks already fitted and starts no new fit.
        EXPECT_EQ(Cell(window, 0, TPatternWindow::kCorrectedColumn).toStdString(),
                  FormatDecimal(expected(1, BreadthChoice::kFwhm).corrected, 'f', 4));
        Click(window, QStringLiteral("Use in analysis"));
        EXPECT_EQ(dialog.GetDlgItemText(ids::BreadthEdit(1), 100),
                  FormatDecimal(expected(1, BreadthChoice::kFwhm).corrected, 'f', 4));
        // Back to the integral breadth before the export, because the added headers and the values
        // checked below are those of the integral breadth.
        window->SetBreadthChoice(BreadthChoice::kIntegral);

        // The export: the specified columns as before, the correction after them.
        SetSaveAsScript([&](const std::string&) { return Path("corrected.csv"); });
        Click(window, QStringLiteral("Export table…"));
        std::ifstream csv(Path("corrected.csv"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(csv, line);) {
            lines.push_back(line);
        }
        // One header and eight orders, so lines[n] is the row of order n.
        ASSERT_EQ(lines.size(), 9u);
        const std::string measuredHeader = measuredCsv.substr(0, measuredCsv.find('\n'));
        EXPECT_EQ(lines[0], measuredHeader +
                                ",instrument_integral_breadth_2theta_deg,"
                                "corrected_integral_breadth_2theta_deg,correction");
        const CorrectedBreadth first = expected(1, BreadthChoice::kIntegral);
        // The export writes nine significant digits where the table shows four decimals, so the
        // two texts differ although the values are the same.
        EXPECT_TRUE(lines[1].ends_with(",yes,fitted," + FormatDecimal(first.instrument, 'g', 9) +
                                       "," + FormatDecimal(first.corrected, 'g', 9) + ",corrected"))
            << lines[1];
        // The two commas in a row enclose the empty corrected breadth of order 5; the reason
        // stands in the last column.
        EXPECT_TRUE(lines[5].ends_with(",,not above the instrument's")) << lines[5];

        // Back to none: everything as before.
        choice->setCurrentIndex(0);
        // Entry 0 is "None". As with the scan box, the signal of a user's choice has to be sent by
        // hand.
        emit choice->activated(0);
        EXPECT_FALSE(window->Instrument().has_value());
        EXPECT_TRUE(window->Table()->isColumnHidden(TPatternWindow::kCorrectedColumn));
        // The whole text is compared, so the added columns must be gone and the fitted values must
        // not have moved through any of the steps above.
        EXPECT_EQ(window->TableCsv(), measuredCsv);
        Click(window, QStringLiteral("Use in analysis"));
        // Order 5 is handed over again, now with its measured breadth. Being left out earlier was
        // due to the correction and left no lasting mark on its check box.
        EXPECT_EQ(dialog.GetDlgItemText(ids::BreadthEdit(5), 100),
                  FormatDecimal(window->Peaks()[Order(5)].integralBreadth, 'f', 4));
        EXPECT_TRUE(weighted->isEnabled());
        EXPECT_TRUE(boxes_.shown.empty());
    });
}

// A typed constant breadth: read with the decimal point only; anything else
// is no breadth and corrects nothing. A file that cannot be read says why and
// keeps the choice.
TEST_F(PatternWindowTest, AConstantInstrumentBreadthIsTypedAndABadFileChangesNothing) {
    { std::ofstream(Path("broken.instrument")) << "lemvo-instrument 1\nform caglioti\n"; }
    WithDialog([&](TAnalysisDialog& dialog) {
        TPatternWindow* window = DropSample(dialog);
        ASSERT_NE(window, nullptr);
        QLineEdit* breadth =
            FindNamed<QLineEdit>(window, QStringLiteral("Constant instrument FWHM in °2θ"));
        QLabel* note = FindNamed<QLabel>(window, QStringLiteral("Instrument correction in use"));
        QComboBox* choice = FindNamed<QComboBox>(window, QStringLiteral("Instrument correction"));
        ASSERT_NE(breadth, nullptr);
        const FittedPeak& first = window->Peaks()[Order(1)];
        struct Typed {
            const char* text;
            bool taken;
        };
        // A decimal comma, plain text and a negative number are refused; blanks around a good
        // number are not. The good texts come last so that 0.36 is in force when the broken file
        // is tried below.
        const Typed cases[] = {
            {"0,36", false}, {"abc", false}, {"-0.1", false}, {"0.36", true}, {" 0.36 ", true}};
        for (const Typed& c : cases) {
            ASSERT_TRUE(TypeInto(breadth, QString::fromLatin1(c.text)));
            // Typing selects the constant breadth even when the text is refused. The choice and
            // Instrument() therefore have to be looked at separately: the choice can be set while
            // no correction is in use.
            EXPECT_EQ(choice->currentText(), QStringLiteral("Constant breadth")) << c.text;
            EXPECT_EQ(window->Instrument().has_value(), c.taken) << c.text;
            EXPECT_EQ(window->Table()->isColumnHidden(TPatternWindow::kCorrectedColumn), !c.taken);
            if (!c.taken) {
                EXPECT_TRUE(note->text().contains(QStringLiteral("decimal point")))
                    << note->text().toStdString();
                continue;
            }
            EXPECT_TRUE(note->text().startsWith(QStringLiteral("0.36 °2θ at every angle")))
                << note->text().toStdString();
            // The same 0.36° is taken at every angle, so the expected value needs only the peak's
            // own numbers and the shared correction function.
            const CorrectedBreadth expected =
                CorrectFittedBreadth(ConstantInstrumentProfile(0.36),
                                     {first.position, first.fwhm, first.integralBreadth, first.eta},
                                     BreadthChoice::kIntegral);
            EXPECT_EQ(Cell(window, 0, TPatternWindow::kCorrectedColumn).toStdString(),
                      FormatDecimal(expected.corrected, 'f', 4));
            // Row 4 is order 5: its FWHM of 0.351° is below the constant 0.36°, so again nothing
            // is left.
            EXPECT_EQ(Cell(window, 4, TPatternWindow::kCorrectionColumn),
                      QStringLiteral("not above the instrument's"));
        }

        // The file names its form but gives no coefficients, so it cannot be used. The message
        // must name the full path, and the constant typed before must stay in force.
        SetOpenFileScript([&](const std::string&) { return Path("broken.instrument"); });
        Click(window, QStringLiteral("Instrument file…"));
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_TRUE(boxes_.shown[0].text.starts_with("Cannot read instrument file \"" +
                                                     Path("broken.instrument") + "\": "))
            << boxes_.shown[0].text;
        EXPECT_EQ(choice->currentText(), QStringLiteral("Constant breadth"));
        ASSERT_TRUE(window->Instrument().has_value());
        // Exact equality is meant: 0.36 read from the text and 0.36 in the code are the same
        // double, and no computation lies between them.
        EXPECT_EQ(window->Instrument()->coefficients[0], 0.36);

        // Choosing "Instrument file" without one asks; Cancel keeps the constant.
        SetOpenFileScript([&](const std::string&) { return std::nullopt; });
        // Entry 1 is "Instrument file". No file has been read successfully so far, so choosing it
        // has to ask for one. After Cancel the box must go back to the constant, or it would name
        // a correction that is not in use.
        choice->setCurrentIndex(1);
        emit choice->activated(1);
        EXPECT_EQ(choice->currentText(), QStringLiteral("Constant breadth"));
        EXPECT_EQ(window->Instrument()->coefficients[0], 0.36);
    });
}

// The sample's counts as a file that names cobalt Kα lines; D1 and D2 scaled
// by the wavelengths put the orders where the copper sample has them.
// "Use in analysis" hands over the breadths' standard errors, so the details
// view offers the weighted fit, and the file's wavelength, which the view
// offers beside the anodes while copper stays in use until the user picks it.
TEST_F(PatternWindowTest, UseInAnalysisHandsOverBreadthErrorsAndProposesTheFilesWavelength) {
    std::ifstream in(kSample);
    std::string counts;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            // Takes what follows the first blank as the count and starts a new line after every
            // eighth value. The counter is raised inside this expression, so it counts exactly the
            // values written.
            counts += " " + line.substr(line.find(' ') + 1) + (++n % 8 == 0 ? "\n" : "");
        }
    }
    ASSERT_EQ(n, 2901);
    {
        std::ofstream(Path("co.uxd"))
            << "_FILEVERSION=1\n_WL1=1.788965\n_WL2=1.792850\n_WLRATIO=0.500000\n"
               "_DRIVE=COUPLED\n_STEPTIME=1.000000\n_STEPSIZE=0.020000\n_STEPMODE=C\n"
               "_START=2.000000\n_2THETA=2.000000\n_COUNTS\n"
            << counts << "\n";
    }
    // By Bragg's law, λ = 2d sin θ, a reflection keeps its angle when d grows with the wavelength.
    // Cobalt over copper is about 1.16, so 17 Å becomes about 19.7 Å and the orders fall on the
    // sample's peaks again.
    const double scale = kAnodes[1].mean / kDefaultAnode.mean;
    gDSpacingPair.D1 = static_cast<float>(17.0 * scale);
    gDSpacingPair.D2 = static_cast<float>(10.0 * scale);
    // The wavelength is the mean of the file's two lines weighted by their ratio of 0.5: (1.788965
    // + 0.5 × 1.792850) / 1.5 = 1.790260, shown with five decimals.
    const QString proposal = QStringLiteral("From the pattern: Co Kα 1.79026 Å");
    WithDialog([&](TAnalysisDialog& dialog) {
        ASSERT_TRUE(DropFile(dialog.Widget(), Path("co.uxd")));
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        Click(window, QStringLiteral("Use in analysis"));
        ASSERT_GE(gBreadthQFit.n, 3.0f);
        ASSERT_NE(dialog.PlotWindow, nullptr);
        // Opened after the hand-over: the view is given what was handed over.
        TDetailsWindow* details = dialog.PlotWindow->ShowDetails();
        ASSERT_NE(details, nullptr);
        auto* choice = details->findChild<QComboBox*>("wavelengthChoice");
        auto* weighted = details->findChild<QCheckBox*>("weightedFit");
        ASSERT_NE(choice, nullptr);
        ASSERT_NE(weighted, nullptr);
        // The anodes come first, the proposal follows at index kAnodes.size(), and one further
        // entry ends the list. Without a proposal the count is one less, as the last part of the
        // test shows.
        ASSERT_EQ(choice->count(), static_cast<int>(kAnodes.size()) + 2);
        EXPECT_EQ(choice->itemText(static_cast<int>(kAnodes.size())), proposal);
        // Offering the wavelength must not apply it. Copper stays chosen, so nothing the user has
        // computed changes unasked.
        EXPECT_EQ(choice->currentIndex(), 0);
        EXPECT_TRUE(IsDefaultWavelength(details->Details().wavelength));
        EXPECT_TRUE(weighted->isEnabled());
        weighted->click();
        EXPECT_TRUE(details->Details().statistics.weighted);

        choice->setCurrentIndex(choice->findText(proposal));
        // Compares addresses, not values: the choice must point to the very cobalt entry of
        // kAnodes and not to a copy with the same number.
        EXPECT_EQ(details->Details().wavelength.anode, &kAnodes[1]);
        EXPECT_EQ(details->Details().wavelength.value, 1.790260);

        // The FWHM with its own errors, handed to the open view.
        window->SetBreadthChoice(BreadthChoice::kFwhm);
        // The details window is not opened again. The hand-over has to reach the open one, and the
        // pointers to its controls must stay valid through the update.
        Click(window, QStringLiteral("Use in analysis"));
        EXPECT_TRUE(weighted->isEnabled());
        EXPECT_EQ(choice->itemText(static_cast<int>(kAnodes.size())), proposal);

        // A file that names no radiation proposes nothing; the wavelength the
        // user picked stays, now under its anode's name.
        dialog.SetDSpacingFields("17", "10");
        ASSERT_TRUE(DropFile(dialog.Widget(), kSample));
        ASSERT_TRUE(Settled(window));
        Click(window, QStringLiteral("Use in analysis"));
        EXPECT_EQ(choice->count(), static_cast<int>(kAnodes.size()) + 1);
        EXPECT_EQ(choice->findText(proposal), -1);
        // The proposal is gone from the list, so the choice moves to cobalt's own entry at index
        // 1. Falling back to entry 0 would change the user's wavelength to copper without a word.
        EXPECT_EQ(choice->currentIndex(), 1);
        EXPECT_EQ(details->Details().wavelength.anode, &kAnodes[1]);
        // The standard errors come from the fit and not from the radiation, so the weighted fit is
        // still on offer for a file that names no wavelength.
        EXPECT_TRUE(weighted->isEnabled());
    });
}

}  // namespace
}  // namespace lemvo
