// One sample's work across the analysis dialog and the pattern window, driven
// as a user drives it: the one D1/D2 pair both windows share, the refits that
// follow a changed pair, the better pair offered where the fitted peaks sit
// in neighbouring orders' places.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "files/session_file.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/peak_set.h"
#include "platform/clipboard.h"
#include "resources/analysis_dialog_ids.h"
#include "tests/support/analysis_dialog_script.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_test.h"
#include "tests/ui/pattern_window_wait.h"
#include "ui/analysis_dialog.h"
#include "ui/details_window.h"
#include "ui/pattern_plot.h"
#include "ui/pattern_window.h"
#include "ui/plot_window.h"
#include "ui/program_records.h"
#include "ui/recent_sessions.h"
#include "ui/surface_window.h"

namespace lemvo {
namespace {

namespace ids = analysis_dialog_ids;
using testing::Settled;

// Treats the analysis dialog and the pattern window as one state: a script runs inside the modal
// dialog, drives the pattern window, and reads results from both windows and from the global pair,
// peak set and breadth-Q fit. The window's work goes on after a call returns, so steps that start
// some are followed by Settled before their results are read. File dialogs and message boxes are
// answered by scripts and by boxes_.answers, which have to be set before the step that asks.
// Sessions are compared by number bits, as session text or as file bytes.
const std::string kSample = std::string(LEMVO_SOURCE_DIR) + "/data/illite_smectite.xy";

// Presses `key` on `widget` and, in the context menu that opens, reads every
// entry and picks `entry` (none: Escape). The entries read, without their &.
QStringList KeyMenu(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers,
                    const QString& entry = QString()) {
    QStringList texts;
    // Queued before the key press, because a menu that runs its own event loop keeps keyClick from
    // returning until it closes. The zero timer then fires inside that loop, while the menu is the
    // active popup. The lambda holds this function's locals by reference, so it has to run within
    // that call.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        QAction* pick = nullptr;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                texts << action->text().remove(QLatin1Char('&'));
                if (texts.back() == entry) {
                    pick = action;
                }
            }
        }
        // The entry is made active and taken with Return, so the keyboard path is tested too and
        // not just the action. Without a match the menu still has to be closed, or the key press
        // that opened it would not come back.
        if (pick != nullptr) {
            menu->setActiveAction(pick);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    QTest::keyClick(widget, key, modifiers);
    return texts;
}

// Finds a window by the object name of something inside it, for windows opened through a menu that
// hands back no pointer. findChild looks through the whole tree below the window. Hidden windows
// are passed over, and null means that none is on the screen.
QWidget* VisibleWindowWith(const char* childName) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->findChild<QWidget*>(QString::fromLatin1(childName))) {
            return top;
        }
    }
    return nullptr;
}

// Comparing bits instead of values lets no rounding through: a number that went through a text
// with too few digits differs here. It also tells 0.0 from -0.0, and two NaNs with the same bits
// count as equal, which == on doubles would deny.
std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Everything a session must bring back, with each number's bits.
struct Shown {
    // Eight numbers a peak, in the order of the window's peaks. Entry 8k + 2 is thus the d of peak
    // k, counted from 0, which helps when a failed comparison prints the whole vector.
    std::vector<std::uint64_t> fits;
    std::vector<bool> used;
    std::string treatment;
    // Edits 101 to 116 sit at indices 0 to 15, then D1 at 16 and D2 at 17. They are kept as text,
    // so a value typed but not applied is compared as well.
    std::vector<std::string> fields;
    // Three entries an order (position, breadth, selected) for orders 1 to 8, then D1 at index 24
    // and D2 at 25. The floats are stored as their bits.
    std::vector<std::uint32_t> model;
    std::uint32_t r = 0;

    bool operator==(const Shown&) const = default;
};

// Reads one state at three levels: the pattern window's fits and choices, the dialog's texts, and
// the global records behind them. A session that brought back the display but not the model, or
// the other way round, is caught that way. Call it inside a WithDialog script and after Settled,
// while both windows exist and no fit is running.
Shown Look(TPatternWindow* window, TAnalysisDialog& dialog) {
    Shown shown;
    for (const FittedPeak& p : window->Peaks()) {
        for (double v : {p.position, p.sigma.position, p.d, p.fwhm, p.integralBreadth,
                         p.sigma.integralBreadth, p.eta, p.height}) {
            shown.fits.push_back(Bits(v));
        }
    }
    for (int row = 0; row < 8; ++row) {
        shown.used.push_back(window->Table()->item(row, TPatternWindow::kUseColumn)->checkState() ==
                             Qt::Checked);
    }
    shown.treatment =
        FindNamed<QLineEdit>(window, QStringLiteral("Treatment label"))->text().toStdString();
    for (int id = 101; id <= 116; ++id) {
        shown.fields.push_back(dialog.GetDlgItemText(id, 100));
    }
    shown.fields.push_back(dialog.GetDlgItemText(ids::kD1Edit, 100));
    shown.fields.push_back(dialog.GetDlgItemText(ids::kD2Edit, 100));
    for (int l = 1; l <= 8; ++l) {
        shown.model.push_back(std::bit_cast<std::uint32_t>(gPeakSet.position[Order(l)]));
        shown.model.push_back(std::bit_cast<std::uint32_t>(gPeakSet.breadth[Order(l)]));
        shown.model.push_back(static_cast<std::uint32_t>(gPeakSet.selected[Order(l)]));
    }
    shown.model.push_back(std::bit_cast<std::uint32_t>(gDSpacingPair.D1));
    shown.model.push_back(std::bit_cast<std::uint32_t>(gDSpacingPair.D2));
    shown.r = std::bit_cast<std::uint32_t>(gBreadthQFit.R);
    return shown;
}

// Keeps what the windows write outside their sessions, the autosaves and the configuration, in
// folders of the test, and puts the environment back afterwards. The tests work through
// WithDialog, which gives them a running analysis dialog.
class SampleWorkflowTest : public testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        TPatternWindow::SetAutosaveFolder(Path("data"));
        // The list of recent sessions of this test's own: tests that run at
        // the same time would otherwise push each other's entries out. In
        // the toolkit's test mode the configuration folder lies under the
        // home folder whatever XDG_CONFIG_HOME says, so both are the test's.
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            // The value is copied into a string at once, because the setenv calls below may make
            // the pointer from getenv invalid. A variable that was not set is noted without a
            // value, so that TearDown can remove it again instead of leaving it set to an empty
            // text.
            if (const char* value = std::getenv(name)) {
                saved_.emplace_back(name, value);
            } else {
                saved_.emplace_back(name, std::nullopt);
            }
        }
        setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        setenv("HOME", Path("home").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        TPatternWindow::SetAutosaveFolder("");
        WindowTest::TearDown();
    }
    // Names and former values of the variables SetUp overwrote, in the order they were read;
    // nullopt marks one that was not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;

    // Runs the analysis dialog on the pair, lets `script` work and closes it.
    void WithDialog(float d1, float d2, const std::function<void(TAnalysisDialog&)>& script) {
        // The pair is written before the dialog starts, so the dialog opens with it. A failed
        // ASSERT_ in the script leaves just the lambda: the dialog is still closed, and the code
        // after WithDialog in the test goes on running.
        gDSpacingPair.D1 = d1;
        gDSpacingPair.D2 = d2;
        testing::InAnalysisDialog(script);
    }

    // The sample, copied beside the test's session as S12_EG.xy.
    // Opens `pattern` at 17/10 and saves the window's session as `session`.
    void SaveSessionOf(const std::string& pattern, const std::string& session) {
        WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
            TPatternWindow* window = dialog.OpenPatternWindow(pattern);
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(Settled(window));
            // SaveSession takes the path directly and so needs no Save dialog script. Once it has
            // saved, closing the dialog finds no unsaved work to ask about, which is why no answer
            // is prepared here.
            ASSERT_TRUE(window->SaveSession(session));
        });
    }

    // The file name carries meaning: the tests expect the treatment label "EG" and the sample name
    // "S12" from S12_EG.xy. copy_file throws when the target exists, so a test can call this once.
    std::string CopySample() const {
        const std::string copy = Path("S12_EG.xy");
        std::filesystem::copy_file(kSample, copy);
        return copy;
    }
};

TEST_F(SampleWorkflowTest, UseInAnalysisWaitsForAPattern) {
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        EXPECT_TRUE(FindButton(window, QStringLiteral("Use in analysis"))->isEnabled());
    });
    // A window without a pattern (its file dialog cancelled) has nothing to
    // hand over, and the fields stay as they are.
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        // An empty path makes OpenPatternWindow ask for a file, and nullopt is the answer of a
        // cancelled file dialog. The window still opens, but holds no pattern. The script is taken
        // away right after the call, so that later steps cannot use it by accident.
        SetOpenFileScript([](const std::string&) { return std::nullopt; });
        TPatternWindow* window = dialog.OpenPatternWindow("");
        SetOpenFileScript(nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        EXPECT_FALSE(FindButton(window, QStringLiteral("Use in analysis"))->isEnabled());
        // "0.000" is what the field shows when nothing has been handed over.
        EXPECT_EQ(dialog.GetDlgItemText(ids::PositionEdit(1), 20), "0.000");
    });
}

TEST_F(SampleWorkflowTest, EitherWindowsPairIsTheOtherOnesAndRefitsTheOrders) {
    WithDialog(14.2f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(FindNamed<QLineEdit>(window, QStringLiteral("D1 in Å"))->text(),
                  QStringLiteral("14.200"));
        // 14.2/10 puts the 26.35 °2θ reflection into order 4's interval.
        EXPECT_NEAR(window->Peaks()[Order(4)].position, 26.35, 0.02);

        // The pattern window's pair becomes the analysis dialog's, and the
        // orders are fitted anew at once.
        ASSERT_TRUE(TypeInto(FindNamed<QLineEdit>(window, QStringLiteral("D1 in Å")),
                             QStringLiteral("17")));
        ASSERT_TRUE(Settled(window));
        // The value arrives as "17", while the pattern window writes the pair it takes from the
        // dialog with three decimals, as in 14.200. Comparing texts across the two windows has to
        // allow for that.
        EXPECT_EQ(dialog.GetDlgItemText(ids::kD1Edit, 20), "17");
        EXPECT_EQ(gDSpacingPair.D1, 17.0f);
        // 26.35 °2θ is a d of 3.38 Å with copper Kα1. Order 5 of 17/10 lies between 17/5 = 3.40 Å
        // and 10/3 = 3.33 Å, which encloses it. With 14.2/10 it was order 4, between 14.2/4 = 3.55
        // Å and 10/3 Å. The reflection stays where it is; the order it is counted as changes with
        // the pair.
        EXPECT_NEAR(window->Peaks()[Order(5)].position, 26.35, 0.02);
        EXPECT_EQ(window->Peaks()[Order(5)].status, PeakStatus::kFitted);
        // The sample's 30 % illite, from the eight orders.
        EXPECT_TRUE(window->CompositionText().startsWith(
            QStringLiteral("Composition (interpolation between the components' orders): 30.0 % "
                           "of the layers are D2's (σ 0.02 %), from 8 orders")))
            << window->CompositionText().toStdString();
        // With the fitting pair the orders agree on one fraction. Order 5 as an example: 17/5 Å
        // lies at 26.19 °2θ and 10/3 Å at 26.72, and the peak at 26.35 is about 30 % of the way
        // from D1's place to D2's.
        EXPECT_FALSE(window->CompositionText().contains(QStringLiteral("disagree")));

        // The analysis dialog's pair, applied with Update!, comes back.
        ClearText(dialog, ids::kD1Edit);
        // TypeText adds to what the field holds, so the field had to be emptied first; otherwise
        // the new digits would follow the old "17".
        TypeText(dialog, ids::kD1Edit, "14.2");
        ClickButton(dialog, ids::kUpdateButton);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(FindNamed<QLineEdit>(window, QStringLiteral("D1 in Å"))->text(),
                  QStringLiteral("14.200"));
        EXPECT_NEAR(window->Peaks()[Order(4)].position, 26.35, 0.02);
    });
}

TEST_F(SampleWorkflowTest, TheBetterPairIsOfferedNotTaken) {
    WithDialog(14.2f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        auto* note = FindNamed<QLabel>(window, QStringLiteral("Better pair"));
        ASSERT_NE(note, nullptr);
        // With 14.2/10 the reflections are fitted as neighbouring orders, so the search for a
        // better pair has something to find. The note, the composition's warning and the unchanged
        // pair are three views of that one state.
        ASSERT_TRUE(window->SuggestedAssignment().found);
        EXPECT_FALSE(note->isHidden());
        EXPECT_TRUE(note->text().startsWith(
            QStringLiteral("The fitted peaks sit better as orders 001, 002, 005, 006, 007 of D1 ")))
            << note->text().toStdString();
        EXPECT_TRUE(window->CompositionText().endsWith(QStringLiteral(
            "The orders disagree: the stack may be ordered or hold a third component.")))
            << window->CompositionText().toStdString();
        // Nothing changed until the user says so.
        EXPECT_EQ(gDSpacingPair.D1, 14.2f);
        QPushButton* use = FindButton(window, QStringLiteral("Use the suggested pair"));
        ASSERT_NE(use, nullptr);
        QTest::mouseClick(use, Qt::LeftButton);
        ASSERT_TRUE(Settled(window));
        // The suggested pair is worked out from fitted positions, so it comes near 17/10 without
        // meeting it. The tolerances are wide enough for that and narrow enough to rule out 14.2.
        EXPECT_NEAR(gDSpacingPair.D1, 17.0, 0.25);
        EXPECT_NEAR(gDSpacingPair.D2, 10.0, 0.15);
        // Order::AtRow counts from 0 like the table's rows, while Order(n) takes the order's own
        // number; row 4 and Order(5) are the same peak.
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(window->Peaks()[Order::AtRow(static_cast<int>(i))].status,
                      PeakStatus::kFitted)
                << "order " << i + 1;
        }
        EXPECT_NEAR(window->Peaks()[Order(5)].position, 26.35, 0.02);
        // Looked for again on the new fits, the search finds nothing better. If it still did, the
        // window would go on offering pairs after each click.
        EXPECT_FALSE(window->SuggestedAssignment().found);
        EXPECT_TRUE(note->isHidden());
    });
}

TEST_F(SampleWorkflowTest, ASessionSavedAndReopenedShowsEveryNumberBitForBit) {
    const std::string pattern = CopySample();
    const std::string session = Path("S12.lemvo");
    Shown saved;
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(pattern);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(FindNamed<QLineEdit>(window, QStringLiteral("Treatment label"))->text(),
                  QStringLiteral("EG"));
        // The user's own choices: a start moved, an order left out, FWHM.
        window->MoveStart(3, 16.3);
        ASSERT_TRUE(Settled(window));
        window->Table()->item(7, TPatternWindow::kUseColumn)->setCheckState(Qt::Unchecked);
        window->SetBreadthChoice(BreadthChoice::kFwhm);
        // Handed over after the choices above, so that the analysis fields and the global peak set
        // hold them when the session is saved. The "9" below has to be typed later still, since
        // handing over writes the fields.
        QTest::mouseClick(FindButton(window, QStringLiteral("Use in analysis")), Qt::LeftButton);
        // Typed into the analysis dialog and not applied: kept as typed.
        TypeText(dialog, ids::BreadthEdit(2), "9");
        EXPECT_TRUE(window->HasUnsavedWork());
        SetSaveAsScript([&](const std::string& proposed) {
            // The proposed name is the pattern's file name with the session's extension. The
            // script answers with another path, so the two cannot be mixed up further down.
            EXPECT_EQ(proposed, "S12_EG.lemvo");
            return std::optional<std::string>(session);
        });
        ASSERT_TRUE(
            PickMenu(window->MenuBar(), QStringLiteral("File"), QStringLiteral("Save session")));
        SetSaveAsScript(nullptr);
        EXPECT_FALSE(window->HasUnsavedWork());
        // Taken after the save, so it is the state the file should hold. The values live on in
        // saved once the dialog and its windows are gone.
        saved = Look(window, dialog);
    });
    ASSERT_TRUE(std::filesystem::exists(session));
    // Neither the save nor the closing of the dialog showed a message: with the work saved there
    // was nothing to ask.
    EXPECT_TRUE(boxes_.shown.empty());

    // The next day: a fresh start, and the session opened.
    ResetProgramRecords();
    // The second run starts from another pair and another pattern file, with the global records
    // reset. What matches afterwards must have come from the session and cannot be left over from
    // the start.
    WithDialog(14.2f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        SetOpenFileScript([&](const std::string&) { return std::optional<std::string>(session); });
        ASSERT_TRUE(
            PickMenu(window->MenuBar(), QStringLiteral("File"), QStringLiteral("Open session…")));
        SetOpenFileScript(nullptr);
        ASSERT_TRUE(Settled(window));
        // The pattern is the copy the session was saved with, not the sample opened just before,
        // although both files hold the same counts.
        EXPECT_EQ(window->CurrentPattern().file, pattern);
        EXPECT_EQ(window->SessionPath(), session);
        EXPECT_FALSE(window->HasUnsavedWork());
        const Shown reopened = Look(window, dialog);
        EXPECT_EQ(reopened.fits, saved.fits);
        EXPECT_EQ(reopened.used, saved.used);
        EXPECT_EQ(reopened.treatment, "EG");
        EXPECT_EQ(reopened.fields, saved.fields);
        EXPECT_EQ(reopened.model, saved.model);
        EXPECT_EQ(reopened.r, saved.r);
        // Index 9 is edit 110, the second order's breadth. It differs from the model's value,
        // since the typed digit was not applied, so it shows that the session keeps texts apart
        // from numbers.
        EXPECT_EQ(reopened.fields[9], saved.fields[9]);  // "…9" as typed
        // The session is offered again under Recent sessions.
        const std::vector<std::string> recent = RecentSessions();
        EXPECT_NE(std::find(recent.begin(), recent.end(), session), recent.end());
    });
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
}

// What a handed-over origin says of each order, with each number's bits.
std::vector<std::uint64_t> OriginBits(const std::optional<PeakOrigin>& origin) {
    std::vector<std::uint64_t> bits;
    // No origin gives an empty vector, while an origin gives at least the breadth flag. The tests
    // can therefore ask with empty() whether something was handed over at all.
    if (!origin) {
        return bits;
    }
    bits.push_back(origin->breadth == "fwhm");
    // Seven entries a reflection follow the breadth flag: order, position and five doubles. The
    // position is cast through 32 bits because it is a float; the others are compared with their
    // full 64 bits.
    for (const HandedReflection& h : origin->reflections) {
        bits.push_back(static_cast<std::uint64_t>(h.order));
        bits.push_back(std::bit_cast<std::uint32_t>(h.position));
        for (double v : {h.fitted, h.expectedLow, h.expectedHigh, h.d, h.dSigma}) {
            bits.push_back(Bits(v));
        }
    }
    return bits;
}

// The peaks handed over, then a start moved without handing it over again:
// the session keeps where the analysis' peaks came from as they were handed,
// which a refit of the moved start would not give back, and whether the
// reference lines were shown. A session saved before either was kept opens
// as it did: the origin rebuilt from the refit, the lines as they are.
TEST_F(SampleWorkflowTest, ASessionKeepsTheHandedOriginAndTheReferenceLines) {
    const std::string pattern = CopySample();
    const std::string session = Path("S12.lemvo");
    std::vector<std::uint64_t> handed;
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(pattern);
        ASSERT_TRUE(Settled(window));
        auto* lines = FindNamed<QCheckBox>(window, QStringLiteral("Show reference lines"));
        ASSERT_NE(lines, nullptr);
        ASSERT_FALSE(lines->isChecked());
        QTest::mouseClick(lines, Qt::LeftButton);
        ASSERT_TRUE(lines->isChecked());
        QTest::mouseClick(FindButton(window, QStringLiteral("Use in analysis")), Qt::LeftButton);
        // Taken from the plot window, which keeps the origin as it was handed over.
        // window->HandedOrigin() is asked further down for what the pattern window would hand over
        // from its present fits.
        handed = OriginBits(dialog.PlotWindow->Origin());
        ASSERT_FALSE(handed.empty());
        // Moved after the hand-over on purpose: from here on the plot's origin and the window's
        // fits disagree. The check below makes sure that they do, because otherwise a rebuilt
        // origin could pass for a kept one.
        window->MoveStart(3, 16.3);
        ASSERT_TRUE(Settled(window));
        ASSERT_NE(OriginBits(window->HandedOrigin()), handed) << "the refit would differ";
        ASSERT_TRUE(window->SaveSession(session));
    });
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "a session saved before" : "a session saved now");
        std::string opened = session;
        if (older) {
            std::string text;
            {
                std::ifstream in(session);
                text.assign(std::istreambuf_iterator<char>(in), {});
            }
            // The older form is made by cutting the new text. Everything from "origin" on is
            // dropped and the outer object closed again, so this works as long as "origin" is the
            // last member and the file is indented by two blanks. The find checks stop the case if
            // the layout changes.
            const std::size_t origin = text.find(",\n  \"origin\": {");
            ASSERT_NE(origin, std::string::npos);
            text = text.substr(0, origin) + "\n}\n";
            const std::string lines = ",\n    \"reference_lines\": true";
            const std::size_t at = text.find(lines);
            ASSERT_NE(at, std::string::npos);
            // The comma before the member goes with it, so that the text stays valid JSON without
            // the flag.
            text.erase(at, lines.size());
            opened = Path("older.lemvo");
            std::ofstream(opened) << text;
        }
        WithDialog(14.2f, 10.0f, [&](TAnalysisDialog& dialog) {
            SetOpenFileScript([](const std::string&) { return std::nullopt; });
            TPatternWindow* window = dialog.OpenPatternWindow("");  // no pattern yet
            ASSERT_TRUE(Settled(window));
            auto* lines = FindNamed<QCheckBox>(window, QStringLiteral("Show reference lines"));
            // The box starts unchecked, so a checked box after opening can have come from the
            // session alone. For the older file, which says nothing of the lines, it has to stay
            // as it is.
            ASSERT_FALSE(lines->isChecked());
            SetOpenFileScript([&](const std::string&) { return std::optional(opened); });
            ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("File"),
                                 QStringLiteral("Open session…")));
            SetOpenFileScript(nullptr);
            ASSERT_TRUE(Settled(window));
            const std::vector<std::uint64_t> restored = OriginBits(dialog.PlotWindow->Origin());
            if (older) {
                // Without a stored origin it is rebuilt from the refitted peaks and so equals what
                // the window would hand over now. With a stored one it equals the bits noted
                // before the start was moved.
                EXPECT_EQ(restored, OriginBits(window->HandedOrigin()));
                EXPECT_FALSE(lines->isChecked());
            } else {
                EXPECT_EQ(restored, handed);
                EXPECT_TRUE(lines->isChecked());
            }
        });
    }
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
}

TEST_F(SampleWorkflowTest, AChangedPatternOfASessionIsNamedAndNotRefitted) {
    const std::string pattern = CopySample();
    const std::string session = Path("S12.lemvo");
    std::vector<double> positions;
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(pattern);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        ASSERT_TRUE(window->SaveSession(session));
        for (const FittedPeak& p : window->Peaks()) {
            positions.push_back(p.position);
        }
    });
    // One more point at the end is enough to make the file differ from what the session recorded
    // of it, though the part with the reflections is the same.
    std::ofstream(pattern, std::ios::app) << "60.02 400\n";
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        // The window first shows a good pattern, so the empty data below prove that opening the
        // session took that pattern away and did not put the changed one in its place.
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        boxes_.shown.clear();
        EXPECT_TRUE(window->OpenSession(session));
        ASSERT_TRUE(Settled(window));
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_NE(boxes_.shown[0].text.find("S12_EG.xy: changed since the session was saved"),
                  std::string::npos)
            << boxes_.shown[0].text;
        EXPECT_TRUE(window->CurrentPattern().x.empty());  // not read, not refitted
        for (std::size_t i = 0; i < 8; ++i) {
            // Exact equality of doubles: the positions are the ones stored in the session. A refit
            // of the changed file could end a few bits off.
            EXPECT_EQ(window->Peaks()[Order::AtRow(static_cast<int>(i))].position, positions[i])
                << "order " << i + 1;
        }
        // The fits are shown, but there are no data behind them, and the window does not hand over
        // peaks in that state.
        EXPECT_FALSE(FindButton(window, QStringLiteral("Use in analysis"))->isEnabled());
    });
}

TEST_F(SampleWorkflowTest, ClosingWithUnsavedWorkAsksSaveDiscardOrCancel) {
    const std::string session = Path("kept.lemvo");
    // What one answer to the close question leads to. The work here is a pattern just opened with
    // its defaults, which is enough for a close to ask.
    struct Case {
        int answer;
        bool closes;
        bool saved;
    };
    for (const Case c :
         {Case{IDCANCEL, false, false}, Case{IDNO, true, false}, Case{IDYES, true, true}}) {
        SCOPED_TRACE(c.answer);
        // The file of a case before would make the check for a saved session pass by itself.
        std::filesystem::remove(session);
        bool stillRunning = false;
        WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
            TPatternWindow* window = dialog.OpenPatternWindow(kSample);
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(Settled(window));
            boxes_.shown.clear();
            // One answer for one question: the count of shown boxes below proves that the close
            // asks once.
            boxes_.answers = {c.answer};
            SetSaveAsScript(
                [&](const std::string&) { return std::optional<std::string>(session); });
            ClickButton(dialog, ids::kCloseButton);
            SetSaveAsScript(nullptr);
            ASSERT_EQ(boxes_.shown.size(), 1u);
            EXPECT_EQ(boxes_.shown[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
            EXPECT_EQ(boxes_.shown[0].detail,
                      "Yes saves the session, No discards the work, Cancel keeps the window open.");
            stillRunning = dialog.IsRunning();
            if (stillRunning) {
                // After Cancel the dialog is still running, and WithDialog closes it once the
                // script returns. That second close asks again, and No lets it through. In the
                // other cases the dialog is already on its way out.
                boxes_.answers = {IDNO};
            }
        });
        EXPECT_EQ(stillRunning, !c.closes);
        EXPECT_EQ(std::filesystem::exists(session), c.saved);
    }
}

// Picks the entry of File > Recent sessions that opens `path`.
bool PickRecent(TPatternWindow* window, const std::string& path) {
    for (QAction* top : window->MenuBar()->actions()) {
        if (top->menu() == nullptr) {
            continue;
        }
        for (QAction* action : top->menu()->actions()) {
            if (action->menu() == nullptr) {
                continue;
            }
            // The recent entries are made when the submenu is about to show. Nothing is shown
            // here, so the signal is sent by hand before the entries are read. It goes to the
            // submenus of the other menus as well until the path is found.
            emit action->menu()->aboutToShow();
            for (QAction* recent : action->menu()->actions()) {
                // Matched by the tool tip, which carries the full path. The function returns right
                // after the trigger, because opening a session may change the list of entries
                // being walked. False means that no entry has the path.
                if (recent->toolTip() == QString::fromStdString(path)) {
                    recent->trigger();
                    return true;
                }
            }
        }
    }
    return false;
}

// Every way the window's content goes asks about the user's own work, and
// only about what would be lost: a pattern just opened with the defaults
// comes back by opening it again, so only the window's close asks about it;
// a session just opened is saved already. Cancel, and a save that fails,
// keep everything as it was; a pattern opened over edits is one Undo away.
TEST_F(SampleWorkflowTest, ReplacingOrClosingTheWindowAsksAboutWorkThatWouldBeLost) {
    const std::string other = Path("other.lemvo");  // holds S12_EG.xy
    const std::string mine = Path("mine.lemvo");    // holds the sample as opened
    SaveSessionOf(CopySample(), other);
    SaveSessionOf(kSample, mine);
    // kRecentGone picks a recent entry whose file does not exist; kQuit closes the analysis
    // dialog, which takes the pattern window along, while kClose closes the pattern window alone.
    enum class Way { kOpenSession, kRecent, kRecentGone, kDrop, kClose, kQuit, kOpenPattern };
    // What the window holds when its content is to go: a pattern with defaults, the same pattern
    // with a start moved by hand, or a session opened and left as it was. The cases differ in what
    // would be lost.
    enum class Held { kFreshPattern, kMovedStart, kReopenedSession };
    struct Row {
        const char* name;
        Way way;
        Held held;
        int answer;          // to the question; 0: none expected
        // An empty name stands for a Save dialog that is cancelled. A name in a folder that does
        // not exist makes the write itself fail. Both follow the answer Yes, and both must leave
        // the content in place.
        const char* saveAs;  // the name given to Save, or none
        bool asks;
        bool goes;  // the content is replaced, or the window closed
    };
    const Row rows[] = {
        {"open session over a fresh pattern", Way::kOpenSession, Held::kFreshPattern, 0, nullptr,
         false, true},
        {"open session over edits, Cancel", Way::kOpenSession, Held::kMovedStart, IDCANCEL, nullptr,
         true, false},
        {"open session over edits, Discard", Way::kOpenSession, Held::kMovedStart, IDNO, nullptr,
         true, true},
        {"open session over edits, Save", Way::kOpenSession, Held::kMovedStart, IDYES,
         "saved.lemvo", true, true},
        {"open session over edits, Save cancelled", Way::kOpenSession, Held::kMovedStart, IDYES, "",
         true, false},
        {"open session over edits, Save fails", Way::kOpenSession, Held::kMovedStart, IDYES,
         "no such folder/saved.lemvo", true, false},
        {"recent session over edits, Cancel", Way::kRecent, Held::kMovedStart, IDCANCEL, nullptr,
         true, false},
        {"recent session over edits, Discard", Way::kRecent, Held::kMovedStart, IDNO, nullptr, true,
         true},
        {"recent session over a session just opened", Way::kRecent, Held::kReopenedSession, 0,
         nullptr, false, true},
        {"recent session moved away, over edits", Way::kRecentGone, Held::kMovedStart, 0, nullptr,
         false, false},
        {"dropped session over edits, Cancel", Way::kDrop, Held::kMovedStart, IDCANCEL, nullptr,
         true, false},
        {"dropped session over a fresh pattern", Way::kDrop, Held::kFreshPattern, 0, nullptr, false,
         true},
        {"close with a fresh pattern, Cancel", Way::kClose, Held::kFreshPattern, IDCANCEL, nullptr,
         true, false},
        {"close with edits, Save fails", Way::kClose, Held::kMovedStart, IDYES,
         "no such folder/saved.lemvo", true, false},
        {"close with edits, Discard", Way::kClose, Held::kMovedStart, IDNO, nullptr, true, true},
        {"close a session just opened", Way::kClose, Held::kReopenedSession, 0, nullptr, false,
         true},
        {"quit with edits, Save fails", Way::kQuit, Held::kMovedStart, IDYES,
         "no such folder/saved.lemvo", true, false},
        {"quit with a session just opened", Way::kQuit, Held::kReopenedSession, 0, nullptr, false,
         true},
        {"open a pattern over edits", Way::kOpenPattern, Held::kMovedStart, 0, nullptr, false,
         true},
    };
    const std::string question =
        "The pattern window holds work that is not saved in a session. Save it ";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(Path("saved.lemvo"));
        WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
            TPatternWindow* window = dialog.OpenPatternWindow(kSample);
            ASSERT_TRUE(Settled(window));
            if (row.held == Held::kMovedStart) {
                window->MoveStart(3, 16.3);
                ASSERT_TRUE(Settled(window));
            } else if (row.held == Held::kReopenedSession) {
                ASSERT_TRUE(window->OpenSession(mine));
                ASSERT_TRUE(Settled(window));
            }
            // The state before the step, compared later as session text, which covers the fits and
            // the choices in one go. The time of saving is cleared, since it would differ between
            // two captures of the same content.
            Session before = window->CaptureSession();
            before.saved.clear();
            const std::string beforeSession = window->SessionPath();
            boxes_.shown.clear();
            // An answer is set just for the rows that expect a question, so the other rows are not
            // helped along by one.
            if (row.answer != 0) {
                boxes_.answers = {row.answer};
            }
            if (row.saveAs != nullptr) {
                const std::string name = row.saveAs;
                // The name is copied into the script because the local variable ends with this
                // block, while the script is called later, when the menu entry is picked.
                SetSaveAsScript([&, name](const std::string&) {
                    return name.empty() ? std::nullopt : std::optional<std::string>(Path(name));
                });
            }
            // Open session and Open pattern both take their file from this script, so it chooses
            // by the way of the row: the copied pattern for Open pattern, the other session
            // otherwise.
            SetOpenFileScript([&](const std::string&) {
                return std::optional<std::string>(row.way == Way::kOpenPattern ? Path("S12_EG.xy")
                                                                               : other);
            });
            switch (row.way) {
                case Way::kOpenSession:
                    ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("File"),
                                         QStringLiteral("Open session…")));
                    break;
                case Way::kRecent:
                    ASSERT_TRUE(PickRecent(window, other));
                    break;
                case Way::kRecentGone:
                    // The entry is added without creating a file, as if the session had been moved
                    // away. The failure then comes from reading it and must be told before any
                    // question about the edits.
                    AddRecentSession(Path("gone.lemvo"));
                    ASSERT_TRUE(PickRecent(window, Path("gone.lemvo")));
                    break;
                case Way::kDrop:
                    ASSERT_TRUE(DropFiles(window, {other}));
                    break;
                case Way::kClose:
                    // Shown first, so that isVisible further down tells whether the close went
                    // through.
                    window->show();
                    ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("File"),
                                         QStringLiteral("Close")));
                    break;
                case Way::kOpenPattern:
                    ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("File"),
                                         QStringLiteral("Open pattern…")));
                    break;
                case Way::kQuit:
                    ClickButton(dialog, ids::kCloseButton);  // the analysis window's Close
                    break;
            }
            // Handled apart and before Settled: once the dialog ends, its pattern window goes with
            // it, and waiting on that window would no longer make sense. When the quit was
            // refused, the window is there to be compared.
            if (row.way == Way::kQuit) {
                SetSaveAsScript(nullptr);
                const bool asked =
                    !boxes_.shown.empty() && boxes_.shown[0].text.starts_with(question);
                EXPECT_EQ(asked, row.asks);
                EXPECT_EQ(dialog.IsRunning(), !row.goes);
                if (!row.goes) {
                    Session after = window->CaptureSession();
                    after.saved.clear();
                    EXPECT_EQ(SessionText(after), SessionText(before));
                    EXPECT_TRUE(window->HasUnsavedWork());
                    boxes_.answers = {IDNO};
                }
                return;
            }
            ASSERT_TRUE(Settled(window));
            SetOpenFileScript(nullptr);
            SetSaveAsScript(nullptr);
            // Just the beginning of the question is compared, because it ends differently for
            // opening a session and for closing. A message of another kind, such as a failed save
            // or a missing file, does not count as the question by itself.
            const bool asked = !boxes_.shown.empty() && boxes_.shown[0].text.starts_with(question);
            EXPECT_EQ(asked, row.asks);
            if (asked) {
                EXPECT_EQ(boxes_.shown[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
            }
            if (row.way == Way::kRecentGone) {
                ASSERT_EQ(boxes_.shown.size(), 1u);
                EXPECT_TRUE(boxes_.shown[0].text.starts_with("Cannot open session \"" +
                                                             Path("gone.lemvo") + "\": "))
                    << boxes_.shown[0].text;
            }
            const bool saved = std::filesystem::exists(Path("saved.lemvo"));
            // The file exists when a name was given and the content then went. Save cancelled and
            // Save fails have a name entry as well, but their content stays, so no file may
            // appear.
            EXPECT_EQ(saved, row.saveAs != nullptr && row.goes);
            if (saved) {
                Session kept;
                std::string error;
                ASSERT_TRUE(ReadSessionFile(Path("saved.lemvo"), kept, error)) << error;
                // The saved file must hold the content that was about to go. A start of 16.3 for
                // order 3 proves that the save ran before the new session replaced the edits.
                EXPECT_EQ(kept.patterns.at(0).orders[Order(3)].start, std::optional(16.3));
            }
            if (row.way == Way::kClose) {
                EXPECT_EQ(window->isVisible(), !row.goes);
            } else if (row.way == Way::kOpenPattern) {
                EXPECT_EQ(window->CurrentPattern().file, Path("S12_EG.xy"));
                // The edits replaced are one Undo away.
                window->UndoStack()->undo();
                ASSERT_TRUE(Settled(window));
                Session after = window->CaptureSession();
                after.saved.clear();
                EXPECT_EQ(SessionText(after), SessionText(before));
            } else if (row.goes) {
                // Rows in which a session took the place of the old content. The path, the pattern
                // and the saved state must all be the new session's; a mix of the two would let a
                // later Save write the wrong file.
                EXPECT_EQ(window->SessionPath(), other);
                EXPECT_EQ(window->CurrentPattern().file, Path("S12_EG.xy"));
                EXPECT_FALSE(window->HasUnsavedWork());
            }
            if (!row.goes) {
                // Everything as it was, the unsaved work still unsaved.
                EXPECT_EQ(window->SessionPath(), beforeSession);
                EXPECT_EQ(window->CurrentPattern().file, kSample);
                Session after = window->CaptureSession();
                after.saved.clear();
                EXPECT_EQ(SessionText(after), SessionText(before));
                EXPECT_TRUE(window->HasUnsavedWork());
            }
            // The dialog is closed after the script, and what is still unsaved is asked about once
            // more. No ends the row.
            boxes_.answers = {IDNO};
        });
    }
}

// Undo after a session was opened goes back to the session as it opened,
// never to the content the open replaced (which Save would then write over
// the session's file).
TEST_F(SampleWorkflowTest, UndoStopsAtTheSessionOpened) {
    const std::string session = Path("S12.lemvo");
    SaveSessionOf(CopySample(), session);
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_TRUE(Settled(window));
        window->MoveStart(2, 10.5);
        ASSERT_TRUE(Settled(window));
        boxes_.answers = {IDNO};  // the moved start goes
        ASSERT_TRUE(window->OpenSession(session));
        ASSERT_TRUE(Settled(window));
        // Opening a session starts the list of steps anew, so the start moved on the sample cannot
        // be brought back on top of it.
        EXPECT_FALSE(window->UndoStack()->canUndo());
        window->MoveStart(3, 16.3);
        ASSERT_TRUE(Settled(window));
        ASSERT_TRUE(window->UndoStack()->canUndo());
        window->UndoStack()->undo();
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(window->CurrentPattern().file, Path("S12_EG.xy"));
        // The undo returns to the session's content as read, so it counts as saved again. The
        // stack is empty at this point too: a second undo would have nowhere to go.
        EXPECT_FALSE(window->HasUnsavedWork());
        EXPECT_FALSE(window->UndoStack()->canUndo());
    });
}

// A pattern like the sample's, with enough points that its read runs long
// enough to be cancelled or edited under.
std::string WriteLargePattern(const std::string& path, int points) {
    std::ofstream out(path);
    // With 200000 points the angles are about 0.00014° apart. The stream's default of six digits
    // would round them to 0.0001° around 16° and make the steps uneven.
    out.precision(10);
    for (int i = 0; i < points; ++i) {
        // From 2 to 30 °2θ, so points has to be at least 2 or the division has no meaning. Two
        // Gaussian peaks stand on a background that falls from 392 to 280 counts. At 17/10 the one
        // at 6.29 falls into order 1's interval and the one at 16.25 into order 3's.
        const double x = 2.0 + 28.0 * i / (points - 1);
        const double y = 400.0 - 4.0 * x + 6000.0 * std::exp(-std::pow((x - 6.29) / 0.45, 2)) +
                         1500.0 * std::exp(-std::pow((x - 16.25) / 0.35, 2));
        out << x << ' ' << y << '\n';
    }
    return path;
}

// Read in binary, so line ends count as they are stored. A file that cannot be opened gives an
// empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `act` once the session being opened has replaced the window's content
// and its analysed pattern is being read.
void WhenTheSessionsPatternIsRead(TPatternWindow* window, std::function<void()> act) {
    // The timer belongs to the window and is also the connection's context, so it ends with the
    // window if that closes first. It is a poll, not a signal: the read has to last longer than a
    // millisecond or so for the moment to be met, hence the large patterns in the tests.
    auto* look = new QTimer(window);
    QObject::connect(look, &QTimer::timeout, window, [window, look, act] {
        // The three conditions pick one stage of the opening. The series is already the session's,
        // the analysed pattern has no file yet, and work is going on. While just the session's
        // file is being read, the old pattern is still there and the check fails.
        if (window->Busy() && window->CurrentPattern().file.empty() && !window->Series().empty()) {
            // Stopped before act runs, because act may open a menu or a message box whose event
            // loop would let the timer fire again. deleteLater is used since this code runs inside
            // the timer's own signal.
            look->stop();
            look->deleteLater();
            act();
        }
    });
    look->start(1);
}

// Save writes to the session's file only while the window holds what the
// user last opened or saved there (edited or not). Once a pattern has taken
// the analysed one's place, or a session opened only in part, it asks for a
// name as for new work, and the file keeps what it holds; Undo of the
// pattern's open ties the content to its file again, Redo unties it.
TEST_F(SampleWorkflowTest, SaveWritesOnlyOverTheSessionTheWindowHolds) {
    const std::string session = Path("S12.lemvo");  // holds S12_EG.xy
    const std::string eg = CopySample();
    SaveSessionOf(eg, session);
    const std::string changed = Path("changed.lemvo");
    std::filesystem::copy_file(kSample, Path("S12_550.xy"));
    SaveSessionOf(Path("S12_550.xy"), changed);
    std::ofstream(Path("S12_550.xy"), std::ios::app) << "60.02 400\n";
    const std::string large = Path("large.lemvo");
    SaveSessionOf(WriteLargePattern(Path("large.xy"), 200000), large);
    std::filesystem::copy_file(kSample, Path("S12_AD.xy"));
    std::ofstream(Path("notes.txt")) << "not a pattern\n";
    // The files whose bytes are watched. Whatever a row does, the changed and the large session
    // must come through untouched; S12.lemvo may be written when the window still belongs to it.
    const std::string sessions[] = {session, changed, large};
    const std::string opened = Bytes(session);

    // The ways differ in whether the window still holds what was opened from S12.lemvo at the
    // moment of saving. Failed and cancelled opens of a pattern leave that tie in place; a session
    // opened in part takes it away.
    enum class Way {
        kNothing,
        kOpenPattern,
        kDropOnAnalysis,
        kAddToSeries,
        kUnreadablePattern,
        kCancelledPattern,
        kUndoOpen,
        kRedoOpen,
        kCloseAndReopen,
        kUnreadableSession,
        kChangedSession,
        kCancelledSession,
        kCancelledUndo,
    };
    struct Row {
        const char* name;
        Way way;
        bool asks;                   // Save asks for a name
        std::size_t patterns = 1;    // in the session's file, when Save writes it
        // No note means that no message may appear. An empty note asks for exactly one message and
        // accepts its text as it is, since a text starts with the empty string whatever it says.
        const char* note = nullptr;  // begins the message shown, if any
    };
    const Row rows[] = {
        {"the session as opened", Way::kNothing, false},
        {"a pattern opened over it", Way::kOpenPattern, true},
        {"a pattern dropped on the analysis window", Way::kDropOnAnalysis, true},
        {"a pattern added to its series", Way::kAddToSeries, false, 2},
        {"a file that is no pattern", Way::kUnreadablePattern, false, 1, ""},
        {"a pattern's read cancelled", Way::kCancelledPattern, false},
        {"the pattern's open undone", Way::kUndoOpen, false},
        {"the pattern's open undone and redone", Way::kRedoOpen, true},
        {"the window closed and opened again", Way::kCloseAndReopen, true},
        {"a file that is no session", Way::kUnreadableSession, false, 1, "Cannot open session"},
        {"a session whose pattern changed", Way::kChangedSession, true, 1,
         "Some patterns of the session are not as they were saved:"},
        {"a session whose pattern's read was cancelled", Way::kCancelledSession, true, 1,
         "large.xy: not read; the session's fits are shown, not refitted.\n"
         "The session file keeps all it holds: Save asks for a file name."},
        {"an undo whose pattern's read was cancelled", Way::kCancelledUndo, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(Path("new.lemvo"));
        std::ofstream(session, std::ios::binary) << opened;  // as a row before may have saved it
        std::vector<std::string> kept;
        // Read after S12.lemvo was put back, so that a row is measured against its own start and
        // not against the state a former row saved.
        for (const std::string& file : sessions) {
            kept.push_back(Bytes(file));
        }
        WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
            dialog.OpenStartFiles({session});
            TPatternWindow* window = dialog.PatternWindow();
            ASSERT_TRUE(Settled(window));
            ASSERT_EQ(window->SessionPath(), session);
            boxes_.shown.clear();
            // Drives the file menu with a prepared answer and waits for the read to end. The path
            // is copied into the script, and the script is removed afterwards, so a later dialog
            // cannot get this file. A failed ASSERT_ here returns from the helper alone.
            auto openWith = [&](const std::string& path, const QString& entry) {
                SetOpenFileScript([path](const std::string&) { return std::optional(path); });
                ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("File"), entry));
                ASSERT_TRUE(Settled(window));
                SetOpenFileScript(nullptr);
            };
            const QString openPattern = QStringLiteral("Open pattern…");
            const QString openSession = QStringLiteral("Open session…");
            switch (row.way) {
                case Way::kNothing:
                    break;
                case Way::kOpenPattern:
                case Way::kUndoOpen:
                case Way::kRedoOpen:
                    // Three rows share the open. Undo takes the window back to the session with
                    // its path, and redo leaves it again, so the path has to travel with the undo
                    // steps rather than be cleared once.
                    openWith(kSample, openPattern);
                    if (row.way != Way::kOpenPattern) {
                        window->UndoStack()->undo();
                        ASSERT_TRUE(Settled(window));
                        EXPECT_EQ(window->CurrentPattern().file, eg);
                        // The session as it was opened, nothing to save.
                        EXPECT_FALSE(window->HasUnsavedWork());
                    }
                    if (row.way == Way::kRedoOpen) {
                        window->UndoStack()->redo();
                        ASSERT_TRUE(Settled(window));
                        EXPECT_EQ(window->CurrentPattern().file, kSample);
                    }
                    break;
                case Way::kDropOnAnalysis:
                    // A drop on the analysis window opens the pattern in place of the analysed
                    // one, whereas a drop on the pattern window, as in the next case, adds it to
                    // the series. That is why one asks for a name and the other does not.
                    ASSERT_TRUE(DropFile(dialog.Widget(), kSample));
                    ASSERT_TRUE(Settled(window));
                    break;
                case Way::kAddToSeries:
                    ASSERT_TRUE(DropFiles(window, {Path("S12_AD.xy")}));
                    ASSERT_TRUE(Settled(window));
                    break;
                case Way::kUnreadablePattern:
                    openWith(Path("notes.txt"), openPattern);
                    break;
                case Way::kCancelledPattern:
                    ASSERT_TRUE(window->OpenPattern(kSample));
                    // Cancelled before events run again, so the read that OpenPattern started
                    // cannot have delivered its pattern. The session's content and its path are
                    // still the ones shown.
                    window->CancelWork();
                    ASSERT_TRUE(Settled(window));
                    break;
                case Way::kCloseAndReopen:
                    window->show();
                    ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("File"),
                                         QStringLiteral("Close")));
                    // The closed window is deleted later, through the event loop. The delete has
                    // to be done before the next window is opened, and the pointer is then
                    // replaced, since the old one no longer refers to a window.
                    ProcessPendingDeletes();
                    window = dialog.OpenPatternWindow(kSample);
                    ASSERT_TRUE(Settled(window));
                    break;
                case Way::kUnreadableSession:
                    openWith(Path("notes.txt"), openSession);
                    break;
                case Way::kChangedSession:
                    openWith(changed, openSession);
                    break;
                case Way::kCancelledSession:
                    // Set up before the open, because openWith returns when the work is over and
                    // the moment to cancel would have passed.
                    WhenTheSessionsPatternIsRead(window, [window] { window->CancelWork(); });
                    openWith(large, openSession);
                    EXPECT_TRUE(window->CurrentPattern().x.empty());
                    // The data are gone but the fits stored in the session are shown. Saving this
                    // over large.lemvo could lose what was not read, so the window no longer
                    // counts it as its file.
                    EXPECT_EQ(window->Peaks()[Order(1)].status, PeakStatus::kFitted);
                    break;
                case Way::kCancelledUndo:
                    // The large session, a pattern over it, and its undo cut short.
                    openWith(large, openSession);
                    openWith(kSample, openPattern);
                    // Undo has to read the large pattern again, and this cut leaves the window
                    // with part of the content. The path must not come back with it, although a
                    // completed undo would restore it.
                    WhenTheSessionsPatternIsRead(window, [window] { window->CancelWork(); });
                    window->UndoStack()->undo();
                    ASSERT_TRUE(Settled(window));
                    EXPECT_TRUE(window->CurrentPattern().x.empty());
                    break;
            }
            if (row.note == nullptr) {
                EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].text;
            } else {
                ASSERT_EQ(boxes_.shown.size(), 1u);
                EXPECT_TRUE(boxes_.shown[0].text.starts_with(row.note)) << boxes_.shown[0].text;
            }
            // Nothing written yet, whatever happened.
            for (std::size_t k = 0; k < kept.size(); ++k) {
                EXPECT_EQ(Bytes(sessions[k]), kept[k]) << sessions[k];
            }
            // An empty path is what makes Save ask for a name. It is checked before the save, so a
            // failure shows whether the tie to the file or the saving itself is wrong.
            EXPECT_EQ(window->SessionPath(), row.asks ? std::string() : session);
            EXPECT_EQ(window->CaptureSession().sample, row.asks ? "" : "S12");

            bool asked = false;
            SetSaveAsScript([&](const std::string&) {
                asked = true;
                return std::optional<std::string>(Path("new.lemvo"));
            });
            ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("File"),
                                 QStringLiteral("Save session")));
            SetSaveAsScript(nullptr);
            // The script sets asked, so this sees whether the Save dialog came up and not just
            // where the file went. A save under the old name must leave new.lemvo absent.
            EXPECT_EQ(asked, row.asks);
            EXPECT_EQ(std::filesystem::exists(Path("new.lemvo")), row.asks);
            for (std::size_t k = 0; k < kept.size(); ++k) {
                // S12.lemvo is left out when the save was meant to write it. In the rows that ask
                // for a name it is compared like the others.
                if (row.asks || sessions[k] != session) {
                    EXPECT_EQ(Bytes(sessions[k]), kept[k]) << sessions[k];
                }
            }
            const std::string written = row.asks ? Path("new.lemvo") : session;
            EXPECT_EQ(window->SessionPath(), written);
            Session saved;
            std::string error;
            ASSERT_TRUE(ReadSessionFile(written, saved, error)) << error;
            Session shown = window->CaptureSession();
            // Both times are cleared: the file's was set by the save, the window's belongs to the
            // capture just made. The comparison is then about content alone.
            saved.saved = shown.saved = "";
            for (SessionPattern& pattern : saved.patterns) {
                pattern.relativePath.clear();  // made as it is written
            }
            EXPECT_EQ(SessionText(saved), SessionText(shown));
            if (!row.asks) {
                // The session the user opened there, as they changed it.
                ASSERT_EQ(saved.patterns.size(), row.patterns);
                ASSERT_GE(saved.analysed, 0);
                // The analysed pattern of the written file is the copied one, also in the row with
                // two patterns, where the added mount must not have taken its place.
                EXPECT_EQ(saved.patterns[static_cast<std::size_t>(saved.analysed)].path, eg);
            }
            EXPECT_FALSE(window->HasUnsavedWork());
        });
    }
}

// An edit asked for while a session's file is read was meant for the content
// shown then: once the session replaces it, the edit is not done on the
// session, and the window says so. Kept by Cancel, that content takes it. An
// edit asked for once the session shows (while its pattern is read) is done
// on it after the restore, as the user's own change that Undo takes back.
TEST_F(SampleWorkflowTest, EditsAskedForWhileASessionOpensGoToTheContentTheyWereMeantFor) {
    const std::string session = Path("S12.lemvo");
    SaveSessionOf(CopySample(), session);
    // A session with a moved start: its restore fits it, then sets the choices.
    const std::string large = Path("large.lemvo");
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window =
            dialog.OpenPatternWindow(WriteLargePattern(Path("large.xy"), 200000));
        ASSERT_TRUE(Settled(window));
        // The stored start makes the restore do a fit of its own before it puts back the choices.
        // An edit that arrives in between must come after both, or the restore would write over
        // it.
        window->MoveStart(1, 6.3);
        ASSERT_TRUE(Settled(window));
        ASSERT_TRUE(window->SaveSession(large));
    });
    // kFileRead edits while the old content is still shown and goes on to the session.
    // kFileReadThenCancel does the same but keeps the old content. kPatternRead edits when the
    // session is in place and its data are still coming.
    enum class When { kFileRead, kFileReadThenCancel, kPatternRead };
    struct Row {
        const char* name;
        When when;
        std::string opened;  // the session opened
        std::string shown;   // the analysed pattern afterwards
        bool done;           // the moved start is in the window's content
        const char* note;    // the message shown, if any
    };
    const Row rows[] = {
        {"asked while the session's file is read", When::kFileRead, session, Path("S12_EG.xy"),
         false,
         "An edit asked for while the session was read was meant for what it replaced and was "
         "not done."},
        {"asked while the file is read, the open then cancelled", When::kFileReadThenCancel,
         session, kSample, true,
         "The pattern window holds work that is not saved in a session. Save it before the "
         "session opens?"},
        {"asked while the session's pattern is read", When::kPatternRead, large, Path("large.xy"),
         true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
            TPatternWindow* window = dialog.OpenPatternWindow(kSample);
            ASSERT_TRUE(Settled(window));
            if (row.when == When::kFileReadThenCancel) {
                window->MoveStart(2, 10.5);  // work of the user's own: the open asks
                ASSERT_TRUE(Settled(window));
                // This answer is for the question the open asks about the moved start. The close
                // at the end of the row needs another answer, which is set further down.
                boxes_.answers = {IDCANCEL};
            }
            boxes_.shown.clear();
            const double start = 16.25;
            if (row.when == When::kPatternRead) {
                // Registered before OpenSession, as the moment comes during the wait below. The
                // lambda takes start and window by reference; both live until Settled has
                // returned.
                WhenTheSessionsPatternIsRead(window, [&] {
                    EXPECT_TRUE(window->Busy());
                    window->MoveStart(3, start);
                });
            }
            ASSERT_TRUE(window->OpenSession(row.opened));
            if (row.when != When::kPatternRead) {
                // OpenSession comes back while the file is still being read. The check matters: if
                // the work were already done, the edit would reach the session and the row would
                // test something else.
                ASSERT_TRUE(window->Busy());
                window->MoveStart(3, start);
            }
            ASSERT_TRUE(Settled(window));
            EXPECT_EQ(window->CurrentPattern().file, row.shown);
            const Session now = window->CaptureSession();
            ASSERT_GE(now.analysed, 0);
            // The start is looked up in the capture and not in the table alone, so an edit that is
            // displayed but not kept, or kept but not displayed, fails one of the two checks. Row
            // 2 of the table is order 3.
            EXPECT_EQ(now.patterns[static_cast<std::size_t>(now.analysed)].orders[Order(3)].start,
                      row.done ? std::optional(start) : std::nullopt);
            EXPECT_EQ(window->Table()->item(2, TPatternWindow::kStartColumn)->text() ==
                          QStringLiteral("16.250"),
                      row.done);
            if (!row.done) {
                // Order 3 as the session holds it, not fitted from the start asked for.
                Session saved;
                std::string error;
                ASSERT_TRUE(ReadSessionFile(row.opened, saved, error)) << error;
                ASSERT_GE(saved.analysed, 0);
                const std::vector<SessionFit>& fits =
                    saved.patterns[static_cast<std::size_t>(saved.analysed)].fits;
                const auto third = std::find_if(fits.begin(), fits.end(),
                                                [](const SessionFit& f) { return f.order == 3; });
                ASSERT_NE(third, fits.end());
                // Compared with the file for exact equality. A dropped edit that had still caused
                // a fit from 16.25 could show as a slightly different position even though no
                // start is stored.
                EXPECT_EQ(window->Peaks()[Order(3)].position, third->position);
            }
            if (row.note == nullptr) {
                EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].text;
            } else {
                ASSERT_EQ(boxes_.shown.size(), 1u);
                EXPECT_EQ(boxes_.shown[0].text, row.note);
            }
            if (row.when == When::kFileReadThenCancel) {
                EXPECT_EQ(window->SessionPath(), "");
                boxes_.answers = {IDNO};
                return;
            }
            // The session stays tied to its file in both remaining rows. An edit done on it makes
            // it unsaved and adds one step to undo; a dropped edit must leave no trace in either.
            EXPECT_EQ(window->SessionPath(), row.opened);
            EXPECT_EQ(window->HasUnsavedWork(), row.done);
            EXPECT_EQ(window->UndoStack()->canUndo(), row.done);
            if (row.done) {
                window->UndoStack()->undo();
                ASSERT_TRUE(Settled(window));
                // Undo takes back the edit alone and lands on the session as it was opened, not on
                // a stage of its restore.
                EXPECT_FALSE(window->HasUnsavedWork());
            }
        });
    }
}

// Choices made in the window while a session's pattern is read are the
// user's: an order switched off stays off once the session's own choices are
// put back, a label typed stays, and both are asked about as unsaved work.
TEST_F(SampleWorkflowTest, ChoicesMadeWhileASessionIsPutBackAreTheUsersOwn) {
    const std::string large = Path("large.lemvo");
    SaveSessionOf(WriteLargePattern(Path("large.xy"), 200000), large);
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_TRUE(Settled(window));
        bool made = false;
        WhenTheSessionsPatternIsRead(window, [&] {
            // Made in the table and the field themselves, as a user would, while the restore still
            // has the session's own choices to put back. Row 1 is order 2.
            window->Table()->item(1, TPatternWindow::kUseColumn)->setCheckState(Qt::Unchecked);
            ASSERT_TRUE(TypeInto(FindField(window, QStringLiteral("Treatment label")),
                                 QStringLiteral("EG 2")));
            // Set last, so it is true when both choices were made and the read was still going on.
            // Without it, a helper that came too late would leave the test checking ordinary edits
            // on a finished session.
            made = window->Busy();
        });
        ASSERT_TRUE(window->OpenSession(large));
        ASSERT_TRUE(Settled(window));
        EXPECT_TRUE(made);
        EXPECT_EQ(window->CurrentPattern().file, Path("large.xy"));
        EXPECT_EQ(window->Table()->item(1, TPatternWindow::kUseColumn)->checkState(),
                  Qt::Unchecked);
        const Session now = window->CaptureSession();
        ASSERT_EQ(now.analysed, 0);
        // Captured as well as displayed: the next save would write the user's choices and not
        // those the file holds.
        EXPECT_FALSE(now.patterns[0].orders[Order(2)].used);
        EXPECT_EQ(now.patterns[0].treatment, "EG 2");
        EXPECT_EQ(window->SessionPath(), large);
        EXPECT_TRUE(window->HasUnsavedWork());
        boxes_.answers = {IDNO};
    });
}

// While a session is put back, the window's content is neither the file's nor
// the one it replaces: a Save asked for then waits until the session shows,
// and the window's close, asked to save, says why it cannot yet and stays.
// Neither writes anything over the session the window held before.
TEST_F(SampleWorkflowTest, NothingIsSavedOfASessionHalfPutBack) {
    const std::string session = Path("S12.lemvo");
    SaveSessionOf(CopySample(), session);
    const std::string large = Path("large.lemvo");
    SaveSessionOf(WriteLargePattern(Path("large.xy"), 200000), large);
    // A save stamps the file with its time, so large.lemvo is compared as parsed text without it.
    // The session held before is compared by bytes instead, since it must not have been written at
    // all.
    auto withoutTime = [](const std::string& path) {
        Session s;
        std::string error;
        EXPECT_TRUE(ReadSessionFile(path, s, error)) << error;
        s.saved.clear();
        return SessionText(s);
    };
    const std::string before = Bytes(session);
    const std::string opened = withoutTime(large);
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "the window closed, Save answered" : "Save picked");
        WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
            dialog.OpenStartFiles({session});
            TPatternWindow* window = dialog.PatternWindow();
            ASSERT_TRUE(Settled(window));
            boxes_.shown.clear();
            // Yes is the answer that would save if the window let it. When Save is picked from the
            // menu no question comes up, and the answer is replaced at the end of the script.
            boxes_.answers = {IDYES};
            // Starts as true, so that the check for a refused close fails if the helper never got
            // to act.
            bool closed = true;
            WhenTheSessionsPatternIsRead(window, [&] {
                if (closing) {
                    // close returns false when the window refuses. The question is answered with
                    // Yes, the save turns out to be impossible for now, and the window stays
                    // instead of closing without it.
                    closed = window->close();
                } else {
                    ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("File"),
                                         QStringLiteral("Save session")));
                }
            });
            // Waiting is done by hand here because the window might have closed and been deleted.
            // The guarded pointer turns null in that case, where Settled would be using a window
            // that no longer exists.
            const QPointer<TPatternWindow> alive(window);
            ASSERT_TRUE(window->OpenSession(large));
            ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull() || !alive->Busy(); }, 60000));
            EXPECT_TRUE(Bytes(session) == before) << "the session held before was written over";
            ASSERT_FALSE(alive.isNull()) << "the window closed";
            EXPECT_EQ(window->SessionPath(), large);
            // In the menu case the postponed Save writes this file once the session shows. The
            // content must come out the same, which it would not if the half restored state had
            // been written.
            EXPECT_EQ(withoutTime(large), opened);
            EXPECT_FALSE(window->HasUnsavedWork());
            if (closing) {
                EXPECT_FALSE(closed);
                ASSERT_EQ(boxes_.shown.size(), 2u);  // the question, then why not
                EXPECT_EQ(boxes_.shown[1].text,
                          "A session is still being put back in the pattern window: save once it "
                          "shows.");
            } else {
                EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].text;
            }
            boxes_.answers = {IDNO};
        });
    }
}

// Three mounts of one sample, as their files are named: air-dried (half the
// counts of the sample), glycolated and heated.
class SeriesTest : public SampleWorkflowTest {
  protected:
    // The order of the returned paths is used by the tests as an index: 0 air-dried, 1 glycolated,
    // 2 heated. The last two are plain copies of the sample, so their fits and heights are the
    // same.
    std::vector<std::string> WriteMounts() const {
        std::ifstream in(kSample);
        std::ofstream ad(Path("S12_AD.xy"));
        // Seventeen digits bring a double back exactly, so the halved counts are not rounded when
        // written.
        ad.precision(17);
        std::string line;
        while (std::getline(in, line)) {
            double x = 0, y = 0;
            // Lines without two numbers at their start, such as headings or blank lines, are left
            // out of the air-dried copy.
            if (std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2) {
                ad << x << ' ' << y / 2 << '\n';
            }
        }
        // Closed here so that the data are on the disk before a test opens the file; the stream
        // would otherwise write its last part when the function ends.
        ad.close();
        std::filesystem::copy_file(kSample, Path("S12_EG.xy"));
        std::filesystem::copy_file(kSample, Path("S12_550.xy"));
        return {Path("S12_AD.xy"), Path("S12_EG.xy"), Path("S12_550.xy")};
    }
};

// The labels in the order of the series, so a comparison checks the order as well as the names.
std::vector<std::string> Labels(const TPatternWindow* window) {
    std::vector<std::string> labels;
    for (const TPatternWindow::SeriesEntry& entry : window->Series()) {
        labels.push_back(entry.label);
    }
    return labels;
}

TEST_F(SeriesTest, SeveralTreatmentsAreOverlaidAndTheGlycolatedOneIsAnalysed) {
    const std::vector<std::string> mounts = WriteMounts();
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        dialog.OpenStartFiles(mounts);
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(Labels(window), (std::vector<std::string>{"AD", "EG", "550 °C"}));
        // Index 1 is the glycolated mount although it was listed second, so the choice follows the
        // treatment and not the order of the files.
        EXPECT_EQ(window->Analysed(), 1);
        EXPECT_EQ(window->CurrentPattern().file, mounts[1]);
        EXPECT_EQ(window->SeriesTable()->rowCount(), 3);
        EXPECT_EQ(window->SeriesTable()->item(1, 3)->text(), QStringLiteral("analysed"));
        // Every pattern has its legend entry in the picture.
        const std::vector<std::string> texts = window->Plot()->Picture(1000, 600).RecordTexts();
        auto drawn = [&](const std::string& text) {
            for (const std::string& record : texts) {
                if (record.find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(drawn("AD — S12_AD.xy"));
        EXPECT_TRUE(drawn("EG — S12_EG.xy (analysed)"));
        EXPECT_TRUE(drawn("550 °C — S12_550.xy"));

        // Offset and normalisation: the air-dried pattern is scaled up to the
        // analysed one's tallest count and lifted by half of it.
        const TPatternWindow::SeriesEntry& ad = window->Series()[0];
        const double tallest =
            *std::max_element(window->CurrentPattern().y.begin(), window->CurrentPattern().y.end());
        window->SetNormalised(true);
        window->SetOverlayOffset(0.5);
        // The air-dried counts are half the sample's, so the factor tallest / ownTallest is 2.
        // With a tallest count of 6000, a point of 100 counts is drawn at 100 · 2 + 0.5 · 6000 =
        // 3200. ad refers to the window's own entry, so drawn is read after both settings took
        // effect.
        const double ownTallest = *std::max_element(ad.pattern.y.begin(), ad.pattern.y.end());
        ASSERT_EQ(ad.drawn.size(), ad.pattern.y.size());
        EXPECT_DOUBLE_EQ(ad.drawn[10], ad.pattern.y[10] * tallest / ownTallest + 0.5 * tallest);
        // The heated mount has the same counts as the analysed one, so its factor is 1. It is the
        // second of the other patterns and is lifted by two offsets, where the air-dried one got
        // one.
        EXPECT_DOUBLE_EQ(window->Series()[2].drawn[10],
                         window->Series()[2].pattern.y[10] + 2 * 0.5 * tallest);

        // Another mount becomes the analysed one; its label stays.
        window->SeriesTable()->setCurrentCell(0, 1);
        QTest::mouseClick(FindButton(window, QStringLiteral("Analyse this one")), Qt::LeftButton);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(window->Analysed(), 0);
        EXPECT_EQ(window->CurrentPattern().file, mounts[0]);
        EXPECT_EQ(FindNamed<QLineEdit>(window, QStringLiteral("Treatment label"))->text(),
                  QStringLiteral("AD"));
        // The new analysed pattern is fitted without further steps, and its label is taken from
        // the series entry rather than read anew from the file name.
        EXPECT_EQ(window->Peaks()[Order(1)].status, PeakStatus::kFitted);
        boxes_.answers = {IDNO};
    });
}

TEST_F(SeriesTest, ASessionKeepsTheSeries) {
    const std::vector<std::string> mounts = WriteMounts();
    const std::string session = Path("S12.lemvo");
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        dialog.OpenStartFiles(mounts);
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        // Column 1 holds the label and column 0 the tick that shows the pattern. A changed label,
        // a hidden pattern and an offset are choices of the series, not of one pattern's fit.
        window->SeriesTable()->item(2, 1)->setText(QStringLiteral("heated 550"));
        window->SeriesTable()->item(0, 0)->setCheckState(Qt::Unchecked);
        window->SetOverlayOffset(0.25);
        ASSERT_TRUE(window->SaveSession(session));
    });
    ResetProgramRecords();
    WithDialog(14.2f, 10.0f, [&](TAnalysisDialog& dialog) {
        dialog.OpenStartFiles({session});
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        ASSERT_EQ(window->Series().size(), 3u);
        EXPECT_EQ(window->CurrentPattern().file, mounts[1]);
        const TPatternWindow::SeriesEntry& analysed =
            window->Series()[static_cast<std::size_t>(window->Analysed())];
        EXPECT_EQ(analysed.label, "EG");
        std::vector<std::string> labels = Labels(window);
        // Sorted before the comparison, so this test says nothing about the order of the series;
        // the next one does.
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, (std::vector<std::string>{"AD", "EG", "heated 550"}));
        for (const TPatternWindow::SeriesEntry& entry : window->Series()) {
            // The comparison gives true for the two mounts left ticked and false for the air-dried
            // one, so a session that showed or hid them alike would fail.
            EXPECT_EQ(entry.shown, entry.label != "AD") << entry.label;
        }
        EXPECT_EQ(gDSpacingPair.D1, 17.0f);
        EXPECT_TRUE(boxes_.shown.empty());
    });
}

// Every mount keeps what was chosen on it: analysed again, or after the
// session is saved and reopened, its starts, left-out orders, breadth and
// fits come back bit for bit, and the series keeps its order.
TEST_F(SeriesTest, EveryPatternKeepsItsChoicesAndFitsInTheSession) {
    const std::vector<std::string> mounts = WriteMounts();
    const std::string session = Path("S12.lemvo");
    std::vector<std::uint64_t> adFits;
    double adStart = 0.0;
    // Five numbers a peak as bits. Used both for the switch between mounts and for the reopened
    // session, so one comparison serves the memory and the file.
    auto fitsOf = [](const TPatternWindow* window) {
        std::vector<std::uint64_t> bits;
        for (const FittedPeak& p : window->Peaks()) {
            for (double v : {p.position, p.sigma.position, p.fwhm, p.integralBreadth, p.eta}) {
                bits.push_back(Bits(v));
            }
        }
        return bits;
    };
    // Drops the line with the time and keeps the rest of the file as text. That checks more than
    // parsed values would: the order of entries and the digits written must be the same too.
    auto textWithoutTime = [](const std::string& path) {
        std::ifstream in(path);
        std::string text, line;
        while (std::getline(in, line)) {
            if (line.find("\"saved\"") == std::string::npos) {
                text += line + '\n';
            }
        }
        return text;
    };
    // Takes the order's number, 1 to 8, and looks at the row before it, since the table counts
    // from 0.
    auto use = [](const TPatternWindow* window, int order) {
        return window->Table()->item(order - 1, TPatternWindow::kUseColumn)->checkState() ==
               Qt::Checked;
    };
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        dialog.OpenStartFiles(mounts);
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        window->SetAnalysed(0);  // the air-dried mount: FWHM, order 3 moved, order 5 left out
        ASSERT_TRUE(Settled(window));
        window->SetBreadthChoice(BreadthChoice::kFwhm);
        // The start lies 0.05° beside the fitted position, near enough for the same reflection to
        // be found. It is not a round number, which the comparison with the table further down has
        // to allow for.
        adStart = window->Peaks()[Order(3)].position + 0.05;
        window->MoveStart(3, adStart);
        ASSERT_TRUE(Settled(window));
        window->Table()->item(4, TPatternWindow::kUseColumn)->setCheckState(Qt::Unchecked);
        // Taken before the first switch. Later checks compare against this one set, so a small
        // change that repeats on each switch cannot go unnoticed.
        adFits = fitsOf(window);
        window->SetAnalysed(1);  // back to the glycolated one: its own orders
        ASSERT_TRUE(Settled(window));
        // Order 5 was switched off on the air-dried mount. If the choices belonged to the window
        // and not to the pattern, it would be off here as well.
        EXPECT_TRUE(use(window, 5));
        window->SetAnalysed(0);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(fitsOf(window), adFits);
        EXPECT_FALSE(use(window, 5));
        window->SetAnalysed(1);
        ASSERT_TRUE(Settled(window));
        ASSERT_TRUE(window->SaveSession(session));
    });
    const std::string saved = textWithoutTime(session);
    ResetProgramRecords();
    WithDialog(14.2f, 10.0f, [&](TAnalysisDialog& dialog) {
        dialog.OpenStartFiles({session});
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(Labels(window), (std::vector<std::string>{"AD", "EG", "550 °C"}));
        EXPECT_EQ(window->Analysed(), 1);
        ASSERT_TRUE(window->SaveSession(session));  // nothing changed: the same file
        // Saving a session just opened must give the same text. A value that loses digits in
        // reading or writing, or an entry that changes its place, would show up here.
        EXPECT_EQ(textWithoutTime(session), saved);
        window->SetAnalysed(0);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(fitsOf(window), adFits);
        EXPECT_FALSE(use(window, 5));
        EXPECT_TRUE(use(window, 3));
        // The table shows the start with three decimals, so the expected value is rounded in the
        // same way. The exact start is covered by the fits, which have to agree bit for bit.
        EXPECT_EQ(window->Table()->item(2, TPatternWindow::kStartColumn)->text().toDouble(),
                  std::round(adStart * 1000) / 1000);
        EXPECT_EQ(FindNamed<QComboBox>(window, QStringLiteral("Breadth to use"))->currentText(),
                  QStringLiteral("FWHM"));
        boxes_.answers = {IDNO};
    });
}

// Another radiation than the file's: the orders are fitted with it, and a
// session keeps it and fits with it again to the same numbers.
TEST_F(SampleWorkflowTest, AWavelengthChosenInPlaceOfTheFilesIsFittedAndKept) {
    const std::string pattern = CopySample();
    const std::string session = Path("S12.lemvo");
    std::vector<std::uint64_t> fits;
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(pattern);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        // The first order's d as the file's wavelength gives it, kept to prove later that the
        // choice changed something.
        const double copperD = window->Peaks()[Order(1)].d;
        auto* choice = FindNamed<QComboBox>(window, QStringLiteral("Wavelength of the fit"));
        ASSERT_NE(choice, nullptr);
        const int cobalt = choice->findText(QStringLiteral("Co Kα1/Kα2"));
        // findText gives -1 for a missing text, and the check rules out index 0 as well, so the
        // entry chosen is not the first of the list.
        ASSERT_GT(cobalt, 0);
        choice->setCurrentIndex(cobalt);
        // setCurrentIndex alone does not send activated, which Qt keeps for a choice made by the
        // user. It is sent by hand so that the window reacts as to a click.
        emit choice->activated(cobalt);
        ASSERT_TRUE(Settled(window));
        // Every fitted d is Bragg's with cobalt Kα1 now, not the file's copper.
        int fitted = 0;
        for (const FittedPeak& p : window->Peaks()) {
            if (p.status == PeakStatus::kFitted) {
                ++fitted;
                // Bragg's law, d = λ / (2 sin θ), with θ half of the angle measured and turned
                // into radians. At 20 °2θ cobalt gives 1.788965 / (2 · 0.17365) = 5.151 Å, where
                // copper would give 4.436 Å.
                const double theta = p.position / 2 * 3.141592653589793 / 180;
                EXPECT_NEAR(p.d, 1.788965 / (2 * std::sin(theta)), 1e-9 * p.d) << p.order;
            }
        }
        EXPECT_GT(fitted, 0);
        EXPECT_NE(window->Peaks()[Order(1)].d, copperD);
        // The picture's order ticks and d-spacing scale are cobalt's too.
        auto* plot = window->findChild<PatternPlot*>();
        ASSERT_NE(plot, nullptr);
        const Diffractogram& scene = plot->Scene();
        ASSERT_FALSE(scene.ticks.empty());
        ASSERT_FALSE(scene.ticks.front().twoTheta.empty());
        // The first tick belongs to order 1 of D1. For 17 Å it stands at 6.03 °2θ with cobalt and
        // would stand at 5.19 with copper, so a tick left from the file's wavelength is clearly
        // told apart.
        const double tick = scene.ticks.front().twoTheta.front() / 2 * 3.141592653589793 / 180;
        EXPECT_NEAR(1.788965 / (2 * std::sin(tick)), 17.0, 1e-9);
        ASSERT_TRUE(scene.spacing);
        EXPECT_NEAR(scene.spacing(20.0), 1.788965 / (2 * std::sin(10.0 * 3.141592653589793 / 180)),
                    1e-12);
        for (const FittedPeak& p : window->Peaks()) {
            fits.push_back(Bits(p.d));
            fits.push_back(Bits(p.position));
        }
        ASSERT_TRUE(window->SaveSession(session));
    });
    Session saved;
    std::string error;
    ASSERT_TRUE(ReadSessionFile(session, saved, error)) << error;
    ASSERT_TRUE(saved.patterns[0].wavelength.has_value());
    // Exact equality: the wavelengths are written with enough digits to be read back as the same
    // doubles.
    EXPECT_EQ(saved.patterns[0].wavelength->kalpha1, 1.788965);
    EXPECT_EQ(saved.patterns[0].wavelength->kalpha2, 1.792850);
    ResetProgramRecords();
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        dialog.OpenStartFiles({session});
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(
            FindNamed<QComboBox>(window, QStringLiteral("Wavelength of the fit"))->currentText(),
            QStringLiteral("Co Kα1/Kα2"));
        std::vector<std::uint64_t> again;
        for (const FittedPeak& p : window->Peaks()) {
            again.push_back(Bits(p.d));
            again.push_back(Bits(p.position));
        }
        // The session was read with the chosen radiation in force before the orders were fitted.
        // Fitted with the file's own wavelength first, the d values would be copper's.
        EXPECT_EQ(again, fits);
    });
}

// Files dragged together from a file manager: the patterns join the series,
// what is not a pattern is named with its reason in one message, and a
// session dropped alone opens.
TEST_F(SeriesTest, SeveralFilesDroppedAtOnceJoinTheSeriesOrOpenTheSession) {
    const std::vector<std::string> mounts = WriteMounts();
    const std::string photo = Path("S12_photo.png");
    // A binary file with a picture's extension, which no pattern reader accepts. It is dropped
    // between two good patterns, so the one failure must not end the whole drop.
    std::ofstream(photo, std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(64, '\0');
    const std::string folder = Path("raw");
    std::filesystem::create_directory(folder);
    const std::string session = Path("S12.lemvo");
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        // Dropped on the analysis window with no pattern window open yet, so the drop has to open
        // one. The good files and the bad ones are mixed to show that each is judged by itself.
        ASSERT_TRUE(DropFiles(dialog.Widget(), {mounts[0], photo, mounts[1], folder}));
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(Labels(window), (std::vector<std::string>{"AD", "EG"}));
        EXPECT_EQ(window->CurrentPattern().file, mounts[1]);  // the glycolated one
        // The messages are not cleared in this test, so the expected count grows by one with each
        // step that has something to tell.
        ASSERT_EQ(boxes_.shown.size(), 1u);
        const std::string& message = boxes_.shown[0].text;
        EXPECT_NE(message.find(photo + ": no pattern reader takes this file"), std::string::npos)
            << message;
        EXPECT_NE(message.find(folder + ": a folder, not a file"), std::string::npos) << message;

        ASSERT_TRUE(DropFiles(window, {mounts[2], mounts[0]}));
        ASSERT_TRUE(Settled(window));
        // The heated mount is added at the end. The air-dried one is already there and is named in
        // a message instead of appearing twice.
        EXPECT_EQ(Labels(window), (std::vector<std::string>{"AD", "EG", "550 °C"}));
        ASSERT_EQ(boxes_.shown.size(), 2u);
        EXPECT_EQ(boxes_.shown[1].text, mounts[0] + ": already in the series");
        ASSERT_TRUE(window->SaveSession(session));

        // A session among patterns is not opened; alone it is.
        ASSERT_TRUE(DropFiles(window, {session, photo}));
        // The session lay among other files and was not opened, so the series is still the one
        // built by the drops above.
        ASSERT_TRUE(Settled(window));
        ASSERT_EQ(boxes_.shown.size(), 3u);
        EXPECT_NE(boxes_.shown[2].text.find(session + ": a session opens alone"), std::string::npos)
            << boxes_.shown[2].text;
        // Taking a pattern out is work of the user's own. It makes the drop of the session ask
        // first, and it lets the return to three patterns prove that the session was really read.
        window->RemoveFromSeries(2);
        ASSERT_EQ(window->Series().size(), 2u);
        boxes_.answers = {IDNO};
        ASSERT_TRUE(DropFiles(window, {session}));
        ASSERT_TRUE(Settled(window));
        ASSERT_EQ(boxes_.shown.size(), 4u);  // the unsaved removal asked about
        EXPECT_EQ(window->Series().size(), 3u);
        EXPECT_EQ(window->SessionPath(), session);
        EXPECT_FALSE(window->HasUnsavedWork());
    });
}

TEST_F(SampleWorkflowTest, KeyboardAndScreenReadersReachTheWindow) {
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        QAccessibleInterface* self = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(self->role(), QAccessible::Window);
        // The file label says which file and which wavelength, not only what
        // it is.
        QAccessibleInterface* file = QAccessible::queryAccessibleInterface(
            FindNamed<QLabel>(window, QStringLiteral("Pattern file")));
        ASSERT_NE(file, nullptr);
        // The name stays the plain caption, and the changing content goes into the description. A
        // screen reader can then find the label by its name and still read out the file and the
        // wavelength.
        EXPECT_EQ(file->text(QAccessible::Name), QStringLiteral("Pattern file"));
        EXPECT_TRUE(
            file->text(QAccessible::Description).startsWith(QStringLiteral("illite_smectite.xy")));
        EXPECT_TRUE(file->text(QAccessible::Description).contains(QStringLiteral("λ 1.540598 Å")))
            << file->text(QAccessible::Description).toStdString();

        // Tab leaves the orders' table.
        ASSERT_TRUE(ActivateWidget(window));
        window->Table()->setFocus();
        // A table view by default uses Tab to walk its cells, which would hold a keyboard user
        // inside it. The window must be active for the focus to move at all.
        QTest::keyClick(window->Table(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), window->Table());

        // Details from the window's own menu, and its values read aloud.
        ASSERT_TRUE(
            PickMenu(window->MenuBar(), QStringLiteral("Analysis"), QStringLiteral("Details…")));
        // The details window is found by a label in it, since the menu hands back no pointer.
        // Hidden windows are passed over.
        QWidget* details = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() &&
                top->findChild<QLabel*>(QStringLiteral("statistic R")) != nullptr) {
                details = top;
            }
        }
        ASSERT_NE(details, nullptr);
        auto* r = details->findChild<QLabel*>(QStringLiteral("statistic R"));
        QAccessibleInterface* value = QAccessible::queryAccessibleInterface(r);
        EXPECT_EQ(value->text(QAccessible::Description), r->text());
        EXPECT_FALSE(r->text().isEmpty());
        const QAccessible::Role role = QAccessible::queryAccessibleInterface(details)->role();
        // Either role lets a screen reader announce it as a window of its own.
        EXPECT_TRUE(role == QAccessible::Window || role == QAccessible::Dialog) << role;
        boxes_.answers = {IDNO};
    });
}

TEST_F(SampleWorkflowTest, TheDetailsViewWarnsOfAFitOnTwoOrders) {
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        // Rows 2 to 7 are orders 3 to 8, so orders 1 and 2 remain. A straight line meets two
        // points exactly, and R then says nothing about the quality of the fit.
        for (int row = 2; row < 8; ++row) {
            window->Table()->item(row, TPatternWindow::kUseColumn)->setCheckState(Qt::Unchecked);
        }
        ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("Analysis"),
                             QStringLiteral("Use in analysis")));
        ASSERT_TRUE(
            PickMenu(window->MenuBar(), QStringLiteral("Analysis"), QStringLiteral("Details…")));
        QLabel* warnings = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // The label is looked for by its object name, and its visibility is checked
            // afterwards, because it also exists when there is nothing to warn of.
            if (auto* label = top->findChild<QLabel*>(QStringLiteral("warnings"))) {
                warnings = label;
            }
        }
        ASSERT_NE(warnings, nullptr);
        EXPECT_FALSE(warnings->isHidden());
        EXPECT_TRUE(warnings->text().startsWith(
            QStringLiteral("Fewer than 3 orders used (2): R of two points is always ±1.")))
            << warnings->text().toStdString();
        boxes_.answers = {IDNO};
    });
}

// What the details view says of peaks from a pattern: an order fitted beyond
// its interval, an instrument file read but not applied, and the composition
// with its σ from the pattern fit's d-spacings, read aloud.
TEST_F(SampleWorkflowTest, TheDetailsViewNamesEdgeOrdersTheMissingCorrectionAndTheComposition) {
    {
        // The stream is a temporary that is closed at the end of the statement, so the file is
        // complete before the window reads it.
        std::ofstream(Path("lab.instrument"))
            << "lemvo-instrument 1\nform polynomial\ncoefficients 0.05 0 0\neta 0.5\n"
               "range 2 60\npoints 2\n";
    }
    const std::string edge =
        "Order 003 was fitted beyond the edge of the expected interval: check the d-spacings.";
    const std::string instrument =
        "The breadths are not corrected for the instrument, though an instrument file is known "
        "for this session.";
    // Looks for the whole line among the warnings, so a changed wording fails, while other
    // warnings beside it do no harm.
    auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // 16/10 looks for order 3 where the sample's reflection is not: it is
    // fitted at 16.25 °2θ, beyond 16.61 ... 17.73.
    WithDialog(16.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        // With copper Kα1, 16/3 = 5.33 Å stands at 16.61 °2θ and 10/2 = 5.00 Å at about 17.72, the
        // interval of order 3. The sample was made with 17, whose third order starts at 17/3 =
        // 5.67 Å or 15.63 °2θ. Its peak at 16.25 is therefore inside its own interval and below
        // the one looked for here.
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        ASSERT_TRUE(window->SetInstrumentFile(Path("lab.instrument")));
        auto* choice = FindNamed<QComboBox>(window, QStringLiteral("Instrument correction"));
        // Setting the file also turns the correction on, so the choice is put back to the first
        // entry. That leaves a file known but not applied, which is the state the warning is
        // about. As with the wavelength, activated has to be sent by hand.
        choice->setCurrentIndex(0);
        emit choice->activated(0);  // back to None
        ASSERT_TRUE(Settled(window));
        ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("Analysis"),
                             QStringLiteral("Use in analysis")));
        ASSERT_TRUE(
            PickMenu(window->MenuBar(), QStringLiteral("Analysis"), QStringLiteral("Details…")));
        TDetailsWindow* details = dialog.PlotWindow->ShowDetails();
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(has(details->Warnings(), edge));
        EXPECT_TRUE(has(details->Warnings(), instrument));
        auto* warnings = details->findChild<QLabel*>(QStringLiteral("warnings"));
        EXPECT_TRUE(warnings->text().contains(QString::fromStdString(edge)));

        // Order 3 switched off in the analysis: it no longer stands as
        // handed over, and its warning goes.
        ClickButton(dialog, ids::OrderButton(3));
        // The details window is the same one as before and follows the analysis. The edge warning
        // belongs to a peak handed over and used, the instrument warning to the breadths as a
        // whole, so the second stays.
        EXPECT_FALSE(has(details->Warnings(), edge));
        EXPECT_TRUE(has(details->Warnings(), instrument));
        boxes_.answers = {IDNO};
    });
    // The sample's own pair: every order where it belongs, the composition the
    // pattern window gives from the same fits, bit for bit, with its σ.
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        ASSERT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("Analysis"),
                             QStringLiteral("Use in analysis")));
        TDetailsWindow* details = dialog.PlotWindow->ShowDetails();
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(details->Warnings().empty()) << details->Warnings().front();
        const Composition& shown = details->CurrentComposition();
        const Composition& fitted = window->CurrentComposition();
        ASSERT_EQ(shown.orders.size(), 8u);
        // The bits have to agree because both windows compute from the same fits. A path through
        // the dialog's rounded texts would lose digits and fail here while looking right on the
        // screen.
        EXPECT_EQ(Bits(shown.fraction), Bits(fitted.fraction));
        EXPECT_EQ(Bits(shown.sigma), Bits(fitted.sigma));
        // Five σ around the true value: wide enough not to fail by chance, and it tests the σ
        // together with the fraction, since one far too small would make the range miss.
        EXPECT_NEAR(shown.fraction, 0.30, 5 * shown.sigma);  // the sample's truth
        auto* fraction =
            details->findChild<QLabel*>(QStringLiteral("composition Fraction of D2's layers"));
        ASSERT_NE(fraction, nullptr);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(fraction);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Fraction of D2's layers"));
        EXPECT_EQ(read->text(QAccessible::Description), fraction->text());
        // Four decimals with a point, then the σ.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^0\\.\\d{4} ± 0\\.\\d+$"))
                        .match(fraction->text())
                        .hasMatch())
            << fraction->text().toStdString();
        // The first six characters are the fraction, as in "0.3000". Its rounding to four decimals
        // is covered by the added 1e-4.
        EXPECT_NEAR(fraction->text().left(6).toDouble(), 0.30, 5 * shown.sigma + 1e-4);
        auto* perOrder = details->findChild<QTableWidget*>(QStringLiteral("compositionTable"));
        ASSERT_NE(perOrder, nullptr);
        ASSERT_EQ(perOrder->rowCount(), 8);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(perOrder);
        EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Composition per order"));
        // Row 4 is order 5, written with the leading zeros of a 00l reflection. Column 2 of the
        // same row is that order's own fraction, which for a random stack is near the value of the
        // whole.
        EXPECT_EQ(perOrder->item(4, 0)->text(), QStringLiteral("005"));
        EXPECT_NEAR(perOrder->item(4, 2)->text().toDouble(), 0.30, 0.01);  // the truth
        boxes_.answers = {IDNO};
    });
    // 14.2/10 puts the orders one off: the view warns that they disagree.
    WithDialog(14.2f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        // Called directly instead of through the menu, whose entry the cases above have already
        // used.
        window->UseInAnalysis();
        TDetailsWindow* details = dialog.PlotWindow->ShowDetails();
        EXPECT_TRUE(has(details->Warnings(),
                        "The orders disagree: the stack may be ordered or "
                        "hold a third component."));
        auto* check = details->findChild<QLabel*>(QStringLiteral("composition Check"));
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->text(), QStringLiteral("orders disagree: the stack may be ordered or "
                                                "hold a third component"));
        boxes_.answers = {IDNO};
    });
}

TEST_F(SampleWorkflowTest, UndoAndRedoBringBackEachStep) {
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        // Runs the events still waiting, so that the steps recorded from here on start with the
        // move below.
        QTest::qWait(0);
        const double fitted = window->Peaks()[Order(3)].position;
        // The field before anything was handed over. The undo of the hand-over has to bring this
        // text back.
        const std::string untouched = dialog.GetDlgItemText(ids::PositionEdit(3), 30);

        window->MoveStart(3, 16.0);  // a start of the user's, a fit there
        ASSERT_TRUE(Settled(window));
        // The fit from the user's start. It differs from fitted in its bits at least by the path
        // taken, so the two states are told apart by comparing bits.
        const double moved = window->Peaks()[Order(3)].position;
        QTest::mouseClick(FindButton(window, QStringLiteral("Use in analysis")), Qt::LeftButton);
        QTest::qWait(0);
        const std::string handed = dialog.GetDlgItemText(ids::PositionEdit(3), 30);
        EXPECT_NE(handed, untouched);

        ASSERT_TRUE(
            PickMenu(window->MenuBar(), QStringLiteral("Edit"), QStringLiteral("Undo change")));
        ASSERT_TRUE(Settled(window));
        // The hand-over was the last step, so the first undo reverts the dialog's field and leaves
        // the moved fit alone. The second one reverts the fit. The redos run the other way: first
        // the fit, then the field.
        EXPECT_EQ(dialog.GetDlgItemText(ids::PositionEdit(3), 30), untouched);
        EXPECT_EQ(Bits(window->Peaks()[Order(3)].position), Bits(moved));
        ASSERT_TRUE(
            PickMenu(window->MenuBar(), QStringLiteral("Edit"), QStringLiteral("Undo change")));
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(Bits(window->Peaks()[Order(3)].position), Bits(fitted));
        ASSERT_TRUE(
            PickMenu(window->MenuBar(), QStringLiteral("Edit"), QStringLiteral("Redo change")));
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(Bits(window->Peaks()[Order(3)].position), Bits(moved));
        ASSERT_TRUE(
            PickMenu(window->MenuBar(), QStringLiteral("Edit"), QStringLiteral("Redo change")));
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(dialog.GetDlgItemText(ids::PositionEdit(3), 30), handed);
        // Both steps have been redone, so the stack is at its end and no further step was added by
        // the undos themselves.
        EXPECT_FALSE(window->UndoStack()->canRedo());
        boxes_.answers = {IDNO};
    });
}

// The Alt key letters of a window's controls: its buttons' and boxes', its
// labels' (which hand the focus to their field) and its menu bar's, and the
// Alt keys given without a letter of the caption (a button's own shortcut, a
// window shortcut).
std::vector<QChar> MnemonicsOf(QWidget* window) {
    std::vector<QChar> keys;
    auto add = [&keys](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        // In Qt a doubled ampersand stands for the character itself and gives no key. The letters
        // are kept in lower case, so that "&S" and "&s" count as the same Alt key.
        if (at >= 0 && at + 1 < text.size() && text[at + 1] != QLatin1Char('&')) {
            keys.push_back(text[at + 1].toLower());
        }
    };
    auto addKey = [&keys](const QKeySequence& key) {
        // Takes a single chord with Alt and no other modifier. Alt+4 gives "4", while Ctrl+S,
        // Shift+Alt+X or a sequence of two chords is left out.
        if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier) {
            keys.push_back(QKeySequence(key[0].key()).toString().at(0).toLower());
        }
    };
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Qt sets a button's shortcut from the letter in its caption. Looking at both would count
        // that key twice and report a clash that is not there, so the shortcut is read just when
        // the caption has no ampersand.
        if (button->text().contains(QLatin1Char('&'))) {
            add(button->text());
        } else {
            addKey(button->shortcut());
        }
    }
    for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        addKey(shortcut->key());
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // A label passes its Alt key on to its buddy. Without one the ampersand does nothing, and
        // the letter is free for others.
        if (label->buddy() != nullptr) {
            add(label->text());
        }
    }
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QAction* action : bar->actions()) {
            add(action->text());
        }
    }
    return keys;
}

// Compares captions without their ampersands, so the callers need not know which letter is marked.
// The first match is returned, or null when there is none.
QAbstractButton* ButtonNamed(QWidget* window, const QString& text) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == text) {
            return button;
        }
    }
    return nullptr;
}

// What an Alt key must do: put the focus on a field (by its accessible name),
// press a button or a box (by its text), or open a menu of the menu bar.
struct AltKey {
    enum Kind { kFocus, kPress, kMenu };
    Qt::Key key;
    Kind kind;
    // An accessible name for kFocus, a caption without its ampersand for kPress and a menu title
    // for kMenu. The text is UTF-8, since some names hold signs such as Å or an ellipsis.
    const char* control;
};

void CheckAltKeys(QWidget* window, const std::vector<AltKey>& keys) {
    const std::vector<QChar> letters = MnemonicsOf(window);
    // When two controls share an Alt key, Qt moves between them instead of pressing one, so a
    // shared key fails even if both controls work by themselves. A letter given twice is reported
    // for each of its places.
    for (QChar letter : letters) {
        EXPECT_EQ(std::count(letters.begin(), letters.end(), letter), 1)
            << window->windowTitle().toStdString() << ": Alt+" << QString(letter).toStdString()
            << " is given twice";
    }
    for (const AltKey& k : keys) {
        const QString control = QString::fromUtf8(k.control);
        SCOPED_TRACE(window->windowTitle().toStdString() + ", " + k.control);
        // Activated anew for each key, because the key before may have opened another window or
        // moved the focus elsewhere.
        ASSERT_TRUE(ActivateWidget(window));
        if (k.kind == AltKey::kPress) {
            QAbstractButton* button = ButtonNamed(window, control);
            ASSERT_NE(button, nullptr);
            // The spy is set before the key is pressed, so a click sent at once is counted. A
            // click that comes later is waited for, and exactly one is expected in both cases.
            QSignalSpy pressed(button, &QAbstractButton::clicked);
            QTest::keyClick(window, k.key, Qt::AltModifier);
            if (pressed.count() == 0) {
                pressed.wait(1000);  // the button shows itself pressed a moment first
            }
            EXPECT_EQ(pressed.count(), 1);
        } else if (k.kind == AltKey::kFocus) {
            QTest::keyClick(window, k.key, Qt::AltModifier);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->accessibleName(), control);
        } else {
            QMenu* shown = nullptr;
            // The popup is looked at and closed from a timer, because an open menu takes the keys
            // that follow. The short wait after the key press gives the menu time to open when it
            // does so through the event loop. Null means that no menu came up.
            QTimer::singleShot(0, [&shown] {
                shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (shown != nullptr) {
                    shown->close();
                }
            });
            QTest::keyClick(window, k.key, Qt::AltModifier);
            QTest::qWait(20);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->title().remove(QLatin1Char('&')), control);
        }
    }
}

TEST_F(SampleWorkflowTest, AltKeysReachTheControlsOfThePatternDetailsAndSurfaceWindows) {
    const std::string copy = CopySample();
    // 14.2/10 is chosen because it makes the window offer a better pair; with 17/10 the button for
    // the suggested pair would be hidden and its key could not be tried. Two files are opened for
    // the sake of the series' buttons.
    WithDialog(14.2f, 10.0f, [&](TAnalysisDialog& dialog) {
        dialog.OpenStartFiles({kSample, copy});
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        // Several of the keys press buttons that ask for a file. With these scripts their dialogs
        // are cancelled at once, so the click is counted and nothing is opened or written.
        SetOpenFileScript([](const std::string&) { return std::nullopt; });
        SetSavePictureScript([](const std::string&) { return std::nullopt; });
        SetSaveAsScript([](const std::string&) { return std::nullopt; });
        using K = AltKey;
        CheckAltKeys(window, {{Qt::Key_F, K::kMenu, "File"},
                              {Qt::Key_E, K::kMenu, "Edit"},
                              {Qt::Key_A, K::kMenu, "Analysis"},
                              {Qt::Key_O, K::kPress, "Open…"},
                              {Qt::Key_S, K::kFocus, "Scan"},
                              {Qt::Key_T, K::kFocus, "Treatment label"},
                              {Qt::Key_D, K::kPress, "Add pattern…"},
                              {Qt::Key_V, K::kPress, "Remove"},
                              {Qt::Key_M, K::kPress, "Normalise"},
                              {Qt::Key_1, K::kFocus, "D1 in Å"},
                              {Qt::Key_2, K::kFocus, "D2 in Å"},
                              {Qt::Key_K, K::kPress, "Find peaks"},
                              {Qt::Key_I, K::kFocus, "Intensity scale"},
                              {Qt::Key_G, K::kPress, "d-spacing scale"},
                              {Qt::Key_L, K::kPress, "Reference lines"},
                              {Qt::Key_R, K::kPress, "Reset view"},
                              {Qt::Key_N, K::kFocus, "Instrument correction"},
                              {Qt::Key_W, K::kFocus, "Constant instrument FWHM in °2θ"},
                              {Qt::Key_B, K::kFocus, "Breadth to use"},
                              {Qt::Key_U, K::kPress, "Use in analysis"},
                              {Qt::Key_P, K::kPress, "Export picture…"},
                              {Qt::Key_X, K::kPress, "Export table…"},
                              {Qt::Key_H, K::kPress, "Use the suggested pair"},
                              {Qt::Key_Y, K::kPress, "Analyse this one"}});
        // Some of the keys start reads or fits. They have to finish before the next group of keys,
        // or the controls could still be waiting.
        ASSERT_TRUE(Settled(window));
        // The controls whose captions have no free letter take a digit, which
        // their tool tips name and screen readers read as their key.
        CheckAltKeys(window, {{Qt::Key_3, K::kFocus, "Vertical offset between patterns"},
                              {Qt::Key_5, K::kFocus, "Wavelength of the fit"},
                              {Qt::Key_6, K::kPress, "Instrument file…"},
                              {Qt::Key_4, K::kPress, "All peaks"}});
        ASSERT_TRUE(Settled(window));
        // One of the keys is followed to its effect and not just to the click: the search for all
        // peaks ran and found some. It is turned off again below, so that it does not run on
        // behind the other windows.
        EXPECT_FALSE(window->AllPeaks().empty()) << "Alt+4 turned All peaks on";
        for (const auto& [name, key] :
             {std::pair{"All peaks", "Alt+4"}, std::pair{"Instrument file…", "Alt+6"}}) {
            QAbstractButton* button = ButtonNamed(window, QString::fromUtf8(name));
            ASSERT_NE(button, nullptr);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(accessible, nullptr);
            QAccessibleActionInterface* actions = accessible->actionInterface();
            ASSERT_NE(actions, nullptr);
            // The binding a screen reader announces for pressing the button. A key set as a bare
            // shortcut is not visible in the caption, so the tool tip and this list are the places
            // where a user can learn of it.
            const QStringList bindings =
                actions->keyBindingsForAction(QAccessibleActionInterface::pressAction());
            EXPECT_EQ(bindings.value(0), QString::fromLatin1(key)) << name;
            EXPECT_TRUE(button->toolTip().contains(QString::fromLatin1(key))) << name;
        }
        EXPECT_TRUE(
            FindNamed<QDoubleSpinBox>(window, QStringLiteral("Vertical offset between patterns"))
                ->accessibleDescription()
                .contains(QStringLiteral("Alt+3")));
        window->SetAllPeaks(false);
        // The details window is opened next, and the pattern window should have no work left by
        // then.
        ASSERT_TRUE(Settled(window));

        TDetailsWindow* details = dialog.PlotWindow->ShowDetails();
        ASSERT_NE(details, nullptr);
        CheckAltKeys(details, {{Qt::Key_W, K::kFocus, "Wavelength"},
                               {Qt::Key_T, K::kPress, "Copy as text"},
                               {Qt::Key_C, K::kPress, "Copy as CSV"}});
        TSurfaceWindow* surface = dialog.PlotWindow->ShowSurface();
        ASSERT_NE(surface, nullptr);
        CheckAltKeys(surface, {{Qt::Key_R, K::kPress, "Recompute"}});
        // Tried after the surface window's own keys, because pressing it calls up that window and
        // takes the activation away from the details.
        CheckAltKeys(details, {{Qt::Key_S, K::kPress, "Refinement surface…"}});
        SetOpenFileScript(nullptr);
        SetSavePictureScript(nullptr);
        SetSaveAsScript(nullptr);
        boxes_.answers = {IDNO};
    });
}

// The breadth-Q plot takes the focus with F6 (the dialog's tab order stays
// its template's), opens its menu on the Menu key and Shift+F10, and gives
// the focus back with Tab; the pattern window's plot is on its Tab path and
// has the same menu keys.
TEST_F(SampleWorkflowTest, BothPlotsTakeTheFocusAndOpenTheirMenusFromTheKeyboard) {
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        ASSERT_NE(dialog.PlotWindow, nullptr);
        QWidget* plot = dialog.PlotWindow->Widget();
        ASSERT_TRUE(ActivateWindow(dialog));
        ASSERT_TRUE(FocusControl(dialog, ids::kD1Edit));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        // The focus is on the plot itself and not on some part of the dialog, so the menu keys
        // below reach it.
        EXPECT_EQ(QApplication::focusWidget(), plot);
        // The entries in the order they must appear. The pattern window's plot has the same five,
        // but in another order, so each plot gets a list of its own.
        const QStringList entries{"Save picture as…", "Copy picture", "Details…",
                                  "Refinement surface…", "Export report…"};
        EXPECT_EQ(KeyMenu(plot, Qt::Key_Menu, Qt::NoModifier), entries);
        // The second way to open the menu also picks an entry, so one call checks the list and
        // that choosing from the keyboard works.
        EXPECT_EQ(KeyMenu(plot, Qt::Key_F10, Qt::ShiftModifier, QStringLiteral("Details…")),
                  entries);
        EXPECT_NE(VisibleWindowWith("statistic R"), nullptr);
        // The details window that was just opened has taken the activation. Without this the plot
        // could not get the focus for the Tab below.
        ASSERT_TRUE(ActivateWindow(dialog));
        plot->setFocus();
        QTest::keyClick(plot, Qt::Key_Tab);
        // Tab gives the focus back to the D1 field, where it was before F6, so the plot is no dead
        // end for the keyboard.
        EXPECT_EQ(FocusedControlId(dialog), ids::kD1Edit);
        QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(plot);
        EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Breadth–Q plot"));
        // Screen readers offer an element for the keyboard just when it says that it takes the
        // focus, so the state is checked besides the name.
        EXPECT_TRUE(picture->state().focusable);

        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        ASSERT_TRUE(ActivateWidget(window));
        // "Reset view" is the stop right before the plot, so a single Tab shows that the plot lies
        // on the path.
        FindButton(window, QStringLiteral("Reset view"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), window->Plot());
        const QStringList patternEntries{"Details…", "Refinement surface…", "Export report…",
                                         "Copy picture", "Save picture as…"};
        EXPECT_EQ(KeyMenu(window->Plot(), Qt::Key_Menu, Qt::NoModifier), patternEntries);
        // Emptied first, so that the picture found afterwards was put there by this menu entry.
        ResetClipboard();
        EXPECT_EQ(
            KeyMenu(window->Plot(), Qt::Key_F10, Qt::ShiftModifier, QStringLiteral("Copy picture")),
            patternEntries);
        ASSERT_NE(ClipboardPicture(), nullptr);
        // The texts drawn in the copied picture are compared with those of one made now at 1000 by
        // 600, which ties the copy to the diffractogram shown and to its labels.
        EXPECT_EQ(ClipboardPicture()->hMF->RecordTexts(),
                  window->Plot()->Picture(1000, 600).RecordTexts());
        ResetClipboard();
        QAccessibleInterface* diffractogram = QAccessible::queryAccessibleInterface(window->Plot());
        EXPECT_EQ(diffractogram->text(QAccessible::Name), QStringLiteral("Diffractogram"));
        // The description reads out what the picture shows, beginning with the first order found,
        // for users who cannot see the curve.
        EXPECT_TRUE(diffractogram->text(QAccessible::Description)
                        .contains(QStringLiteral("orders found: 001 at ")))
            << diffractogram->text(QAccessible::Description).toStdString();
        boxes_.answers = {IDNO};
    });
}

}  // namespace
}  // namespace lemvo
