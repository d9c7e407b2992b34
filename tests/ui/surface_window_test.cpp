// The refinement surface view, opened from the analysis dialog's plot. This
// executable runs under a decimal-comma locale (LC_ALL=de_DE.UTF-8).
#include "ui/surface_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/field_reading.h"
#include "model/number_text.h"
#include "model/peak_set.h"
#include "model/read_number.h"
#include "model/refinement.h"
#include "platform/system_text.h"
#include "resources/analysis_dialog_ids.h"
#include "tests/model/worked_example.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_test.h"
#include "ui/analysis_dialog.h"
#include "ui/details_window.h"
#include "ui/plot_window.h"
#include "ui/program_records.h"

namespace lemvo {
namespace {

namespace ids = analysis_dialog_ids;

class SurfaceWindowTest : public testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        std::ofstream file("standard.pks", std::ios::binary);
        file << test::WorkedPksText();
    }
    // Opens the analysis dialog on D1, D2 and lets `script` work it; closes it.
    void InAnalysis(DSpacingPair pair, const std::function<void(TAnalysisDialog&)>& script) {
        gDSpacingPair = pair;
        bool ran = false;
        PushModalScript([&](TDialog& dialog) {
            ran = true;
            auto* analysis = dynamic_cast<TAnalysisDialog*>(&dialog);
            ASSERT_NE(analysis, nullptr);
            ASSERT_NE(analysis->PlotWindow, nullptr);
            script(*analysis);
            ClickButton(dialog, ids::kCloseButton);
        });
        RunAnalysisDialog(nullptr);
        EXPECT_TRUE(ran);
    }

    static std::string Cell(TSurfaceWindow& window, int row, int column) {
        auto* table = window.findChild<QTableWidget*>("candidates");
        QTableWidgetItem* item = table != nullptr ? table->item(row, column) : nullptr;
        return item != nullptr ? ToSystemText(item->text()) : "(missing)";
    }
};

// The view's best candidate is the pair Fine-tune ends on, listed with R to
// five decimals; adopting it puts its exact values into the fields, and the
// dialog recomputes with them (the details view follows).
TEST_F(SurfaceWindowTest, BestCandidateIsFineTunesPairAndAdoptsExactly) {
    InAnalysis({14.2f, 10.0f}, [&](TAnalysisDialog& dialog) {
        TSurfaceWindow* window = dialog.PlotWindow->ShowSurface();
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(window->Surface().refused);
        const DSpacingPair best = window->Surface().best;

        // What the search itself does, from the same start.
        DSpacingPair searched = gDSpacingPair;
        OrderQTable table;
        BreadthQFit fit;
        RefinementLog log;
        ASSERT_EQ(RefineDSpacings(searched, gPeakSet, table, fit, log), RefineStatus::kSearched);
        EXPECT_EQ(searched.D1, best.D1);
        EXPECT_EQ(searched.D2, best.D2);
        RecomputeFit(searched, gPeakSet, table, fit);
        const float bestR = fit.R;

        EXPECT_EQ(Cell(*window, 0, 0), FormatDecimal(best.D1, 'f', 5));
        EXPECT_EQ(Cell(*window, 0, 1), FormatDecimal(best.D2, 'f', 5));
        EXPECT_EQ(Cell(*window, 0, 2), FormatDecimal(bestR, 'f', 5));
        EXPECT_EQ(Cell(*window, 0, 4),
                  FormatDecimal(static_cast<double>(best.D2) / best.D1, 'f', 5));

        TDetailsWindow* details = dialog.PlotWindow->ShowDetails();
        ASSERT_TRUE(window->Adopt(0));
        const std::string d1 = dialog.GetDlgItemText(ids::kD1Edit, 100);
        EXPECT_EQ(d1, ShortestFloatText(best.D1));
        EXPECT_EQ(ReadNumber(d1), best.D1);
        EXPECT_EQ(gDSpacingPair.D1, best.D1);
        EXPECT_EQ(gDSpacingPair.D2, best.D2);
        EXPECT_EQ(gBreadthQFit.R, bestR);
        EXPECT_FLOAT_EQ(static_cast<float>(details->Details().statistics.R), bestR);
        EXPECT_FALSE(window->Adopt(99));
    });
}

// Candidates of one D2/D1 share one R, which is why several lines of the list
// show the same 1 − R; the heat map describes what it shows.
TEST_F(SurfaceWindowTest, CandidatesOfOneRatioShareOneR) {
    InAnalysis({14.2f, 10.0f}, [&](TAnalysisDialog& dialog) {
        TSurfaceWindow* window = dialog.PlotWindow->ShowSurface();
        const RefinementSurface& s = window->Surface();
        ASSERT_GT(s.d1.size(), 10u);
        ASSERT_GT(s.d2.size(), 10u);
        // Doubling both d-spacings is out of the grid; moving along the grid's
        // own diagonal of equal ratio is not: D1 and D2 scaled by one factor
        // give the same Q of every order, so the same R.
        PeakSet peaks = gPeakSet;
        OrderQTable table;
        BreadthQFit a, b;
        RecomputeFit(DSpacingPair{14.0f, 10.0f}, peaks, table, a);
        RecomputeFit(DSpacingPair{14.7f, 10.5f}, peaks, table, b);
        EXPECT_EQ(a.R, b.R);
        auto* map = window->findChild<QWidget*>("surfaceMap");
        ASSERT_NE(map, nullptr);
        const std::string description = ToSystemText(map->accessibleDescription());
        EXPECT_NE(description.find("constant along each line through the origin"),
                  std::string::npos)
            << description;
        EXPECT_NE(description.find("best pair D1 = " + FormatDecimal(s.best.D1, 'f', 5)),
                  std::string::npos)
            << description;
        EXPECT_EQ(description.find(','), description.find(", "));  // no decimal comma
        const QImage image = map->grab().toImage();
        EXPECT_FALSE(image.isNull());
    });
}

TEST_F(SurfaceWindowTest, RefusedStartShowsNoSurfaceAndAdoptsNothing) {
    InAnalysis({0.0f, 10.0f}, [&](TAnalysisDialog& dialog) {
        TSurfaceWindow* window = dialog.PlotWindow->ShowSurface();
        EXPECT_TRUE(window->Surface().refused);
        EXPECT_FALSE(window->Adopt(0));
        auto* summary = window->findChild<QLabel*>("surfaceSummary");
        ASSERT_NE(summary, nullptr);
        EXPECT_NE(ToSystemText(summary->text()).find(kRefusedText), std::string::npos);
        EXPECT_EQ(dialog.GetDlgItemText(ids::kD1Edit, 100), "0.000");
    });
}

}  // namespace
}  // namespace lemvo
