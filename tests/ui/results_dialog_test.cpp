// The refinement results dialog driven through its result list.
#include "ui/results_dialog.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/dspacing_pair.h"
#include "model/refinement.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "resources/results_dialog_ids.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "ui/program_records.h"

namespace lemvo {
namespace {

// Fills the global refinement log, runs the results dialog modally on it and acts on its list as a
// user would. SetLog writes the log, Run queues a script that works while the dialog is up, and
// the outcome is read from Execute's result and the global D1/D2 pair. StillOpenAfter and
// ShownLines build on Run for cases that end with the close box. Log and pair outlive a dialog, so
// SetUp resets them and each test sets its log before running.
constexpr int kList = results_dialog_ids::kResultList;

// The lines go to slots 1 to lines.size(), so slot 0 stays empty and count is also the highest
// slot in use. Starting from a fresh log drops what an earlier call left, which the row loop below
// relies on. snprintf cuts a text to kLineSize - 1 characters.
void SetLog(const std::vector<std::string>& lines) {
    gRefinementLog = RefinementLog{};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::snprintf(gRefinementLog.lines[i + 1].data(), RefinementLog::kLineSize, "%s",
                      lines[i].c_str());
    }
    gRefinementLog.count = static_cast<std::int16_t>(lines.size());
}

std::vector<std::string> ListTexts(const TDialog& dialog) {
    std::vector<std::string> texts;
    for (int i = 0; i < dialog.GetCount(kList); ++i) {
        texts.push_back(dialog.GetText(kList, i));
    }
    return texts;
}

class ResultsDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramRecords();
        gDSpacingPair = DSpacingPair{14.2f, 10.0f};
        ClearModalScripts();
        SetMessageBoxScript(&boxes_);
    }
    void TearDown() override {
        SetMessageBoxScript(nullptr);
        ClearModalScripts();
    }

    // Runs the dialog as the analysis dialog does; `script` drives and ends it.
    int Run(const std::function<void(TDialog&)>& script) {
        // Execute blocks until the dialog ends, so the script has to be queued before it.
        PushModalScript(script);
        TResultsDialog dialog(nullptr, "DIALOG_2");
        return dialog.Execute();
    }

    // Runs the dialog, lets `act` work in it, then closes it with the close box;
    // whether the dialog was still open before that.
    bool StillOpenAfter(const std::function<void(TDialog&)>& act) {
        bool open = false;
        EXPECT_EQ(Run([&](TDialog& dialog) {
                      act(dialog);
                      // Read before the close box is used; afterwards it would say nothing about
                      // what act did.
                      open = dialog.Widget()->isVisible();
                      CloseFromFrame(dialog);
                  }),
                  IDCANCEL);
        return open;
    }

    // The lines the list shows when the dialog opens.
    std::vector<std::string> ShownLines() {
        std::vector<std::string> shown;
        StillOpenAfter([&](TDialog& dialog) { shown = ListTexts(dialog); });
        return shown;
    }

    MessageBoxScript boxes_;
};

TEST_F(ResultsDialogTest, ListsTheLinesSortedByTheirText) {
    SetLog({"  0.052      14.2      10.020", "  0.013      14.3      10.040",
            "  0.020      14.1      10.000"});
    EXPECT_EQ(ShownLines(), (std::vector<std::string>{"  0.013      14.3      10.040",
                                                      "  0.020      14.1      10.000",
                                                      "  0.052      14.2      10.020"}));
}

TEST_F(ResultsDialogTest, ShowsAtMostTheFirst189Lines) {
    std::vector<std::string> lines;
    for (int i = 1; i <= RefinementLog::kCapacity; ++i) {
        char line[RefinementLog::kLineSize];
        std::snprintf(line, sizeof line, "  %1.3f      %3.3g      %2.3f", 1.0 - i / 1000.0,
                      14.0 + i / 100.0, 10.0);
        lines.push_back(line);
    }
    SetLog(lines);
    // The first column falls as i grows, from 0.999 at i = 1 to 0.811 at i = 189, so sorting
    // reverses the log. The cut therefore has to come before the sort: sorting first would keep
    // the last lines logged instead of the first.
    std::vector<std::string> expected(lines.begin(), lines.begin() + 189);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ShownLines(), expected);
}

TEST_F(ResultsDialogTest, EmptyLogShowsNothing) {
    SetLog({});
    EXPECT_EQ(ShownLines(), std::vector<std::string>{});
}

// D1 is read from character 10 on, D2 from character 19 on, so both line forms
// of the log give the values as printed.
TEST_F(ResultsDialogTest, DoubleClickReadsDSpacingsAtTheirOffsets) {
    struct Row {
        const char* line;
        float d1;
        float d2;
    };
    // In the second row 14.200 fills characters 13 to 18, so offset 19 is the first one past it.
    // In the first row both offsets fall on blanks before their numbers. A missing number reads as
    // 0.
    const Row rows[] = {
        {"  0.013      14.2      10.020", 14.2f, 10.02f},
        {"  0.013      14.200      10.000", 14.2f, 10.0f},
        {"  0.004       10      9.667", 10.0f, 9.667f},
        {"  0.004      7.5", 7.5f, 0.0f},  // nothing from offset 19 on
        {"  0.004", 0.0f, 0.0f},           // shorter than both offsets
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        SetLog({row.line});
        // Unlike the rows' values, so a pair left untouched cannot pass.
        gDSpacingPair = DSpacingPair{1.0f, 2.0f};
        EXPECT_EQ(Run([&](TDialog& dialog) { DoubleClickItem(dialog, kList, 0); }), 0);
        EXPECT_EQ(gDSpacingPair.D1, row.d1);
        EXPECT_EQ(gDSpacingPair.D2, row.d2);
    }
}

TEST_F(ResultsDialogTest, DoubleClickTakesTheLineAtItsSortedPlace) {
    // Item 1 is the line logged first, because 0.013 sorts ahead of 0.052. Using the list's index
    // on the unsorted log would give 13.9 / 9.8.
    SetLog({"  0.052      14.2      10.020", "  0.013      13.9      9.800"});
    EXPECT_EQ(Run([&](TDialog& dialog) { DoubleClickItem(dialog, kList, 1); }), 0);
    EXPECT_EQ(gDSpacingPair.D1, 14.2f);
    EXPECT_EQ(gDSpacingPair.D2, 10.02f);
}

TEST_F(ResultsDialogTest, DoubleClickWithoutSelectionChangesNothingAndStaysOpen) {
    SetLog({"  0.013      14.3      10.040"});
    EXPECT_TRUE(StillOpenAfter([&](TDialog& dialog) {
        ASSERT_EQ(dialog.GetCurSel(kList), -1);
        // No item to click: the notification as the list would send it.
        SendMessage(dialog.HWindow, WM_COMMAND,
                    static_cast<WPARAM>(kList) | (static_cast<WPARAM>(LBN_DBLCLK) << 16), 0);
    }));
    EXPECT_EQ(gDSpacingPair.D1, 14.2f);
    EXPECT_EQ(gDSpacingPair.D2, 10.0f);
}

TEST_F(ResultsDialogTest, CloseBoxEscapeAndEnterLeaveTheDSpacings) {
    SetLog({"  0.013      14.3      10.040", "  0.020      14.1      10.000"});
    EXPECT_TRUE(StillOpenAfter([&](TDialog& dialog) {
        // A line is selected first, so that the keys have something they could take over.
        PickItem(dialog, kList, 0);
        PressKey(dialog.Control(kList), Qt::Key_Escape);
        PressKey(dialog.Control(kList), Qt::Key_Return);
    }));
    EXPECT_EQ(gDSpacingPair.D1, 14.2f);
    EXPECT_EQ(gDSpacingPair.D2, 10.0f);
    EXPECT_TRUE(boxes_.shown.empty());
}

}  // namespace
}  // namespace lemvo
