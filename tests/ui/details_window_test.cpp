// The details view of the fit, driven as a user drives it. This executable runs
// under a decimal-comma locale (LC_ALL=de_DE.UTF-8): every number it shows and
// copies must keep its decimal point.
#include "ui/details_window.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "platform/system_text.h"
#include "resources/analysis_dialog_ids.h"
#include "tests/files/comma_locale.h"
#include "tests/model/worked_example.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_test.h"
#include "ui/analysis_dialog.h"
#include "ui/fit_notice.h"
#include "ui/fit_view.h"
#include "ui/plot_window.h"
#include "ui/program_records.h"

namespace lemvo {
namespace {

// What the textbook formulas give for the fit's own points (y on x, n ≥ 3).
struct Textbook {
    double slope, intercept, slopeSE, interceptSE, R;
};

Textbook TextbookLine(const BreadthQFit& fit) {
    const int n = FitPointCount(fit);
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (int k = 1; k <= n; ++k) {
        const double x = fit.x[k], y = fit.y[k];
        sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y;
    }
    const double dxx = n * sxx - sx * sx, dxy = n * sxy - sx * sy, dyy = n * syy - sy * sy;
    Textbook t{};
    t.slope = dxy / dxx;
    t.intercept = (sy - t.slope * sx) / n;
    double sse = 0;
    for (int k = 1; k <= n; ++k) {
        const double e = fit.y[k] - t.intercept - t.slope * fit.x[k];
        sse += e * e;
    }
    const double s2 = sse / (n - 2);
    t.slopeSE = std::sqrt(n * s2 / dxx);
    t.interceptSE = std::sqrt(s2 * sxx / dxx);
    t.R = dxy / std::sqrt(dxx * dyy);
    return t;
}

// The numbers of a text such as "20.1234 ± 0.517", read with a decimal point
// only: a comma would stop the reading and fail the comparison.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> numbers;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        double value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error == std::errc() && next != p) {
            numbers.push_back(value);
            p = next;
        } else {
            ++p;
        }
    }
    return numbers;
}

class DetailsWindowTest : public testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        gDSpacingPair = test::kWorkedPair;
        gPeakSet = test::WorkedPeaksAllOrders();
        RecomputeFit();
        window_ = new TDetailsWindow;
        window_->show();
    }
    void TearDown() override {
        delete window_;
        WindowTest::TearDown();
    }

    std::string Statistic(const char* label) const {
        auto* value =
            window_->findChild<QLabel*>(FromSystemText(std::string("statistic ") + label));
        return value != nullptr ? ToSystemText(value->text()) : "(missing)";
    }
    std::string Cell(int row, int column) const {
        auto* table = window_->findChild<QTableWidget*>("orderTable");
        QTableWidgetItem* item = table->item(row, column);
        return item != nullptr ? ToSystemText(item->text()) : "(missing)";
    }
    template <class W>
    W* Find(const char* name) const {
        W* w = window_->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    TDetailsWindow* window_ = nullptr;
};

// The view is tested on a German desktop: Qt's own number texts would show
// commas here.
TEST_F(DetailsWindowTest, RunsUnderTheCommaLocale) {
    if (!testing::CommaLocaleInstalled()) {
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    }
    EXPECT_EQ(QLocale().decimalPoint().toStdString(), ",");
}

// Slope, intercept, their standard errors and R against the textbook sums; the
// mean size is the wavelength over the line's x at Q = 0.
TEST_F(DetailsWindowTest, StatisticsAgreeWithTheTextbookFormulas) {
    const Textbook t = TextbookLine(gBreadthQFit);
    const std::vector<double> slope = Numbers(Statistic("Slope"));
    const std::vector<double> intercept = Numbers(Statistic("Intercept"));
    ASSERT_EQ(slope.size(), 2u) << Statistic("Slope");
    ASSERT_EQ(intercept.size(), 2u) << Statistic("Intercept");
    EXPECT_NEAR(slope[0], t.slope, std::abs(t.slope) * 1e-5);
    EXPECT_NEAR(slope[1], t.slopeSE, t.slopeSE * 5e-3);
    EXPECT_NEAR(intercept[0], t.intercept, std::abs(t.intercept) * 1e-5);
    EXPECT_NEAR(intercept[1], t.interceptSE, t.interceptSE * 5e-3);
    const std::vector<double> r = Numbers(Statistic("R"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0], t.R, 1e-5);
    EXPECT_EQ(Statistic("Points"), "8");
    const double size = 1.541838 / (-t.intercept / t.slope);
    const std::vector<double> shown = Numbers(Statistic("Mean size"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0], size, 0.51);
    // A 95 % interval around the size, both sides bounded for this good fit.
    const std::vector<double> interval = Numbers(Statistic("95 % interval"));
    ASSERT_EQ(interval.size(), 2u) << Statistic("95 % interval");
    EXPECT_LT(interval[0], shown[0]);
    EXPECT_GT(interval[1], shown[0]);
    EXPECT_EQ(Statistic("Wavelength"), "Cu Kα 1.541838 Å (default)");
}

struct FewPointsCase {
    std::vector<int> orders;
    std::string p;
    std::string interval;
};

TEST_F(DetailsWindowTest, SaysWhereNoTestOrIntervalIsPossible) {
    const std::vector<FewPointsCase> cases = {
        {{2, 5}, "no test possible (two points always give R = ±1)", "n/a (needs three points)"},
        {{3}, "n/a", "n/a (needs three points)"},
        {{}, "n/a", "n/a (needs three points)"},
    };
    for (const FewPointsCase& c : cases) {
        gPeakSet.selected = {};
        for (int l : c.orders) {
            gPeakSet.selected[Order(l)] = 1;
        }
        RecomputeFit();
        NotifyFitRecomputed();
        EXPECT_EQ(Statistic("p-value of R"), c.p) << c.orders.size();
        EXPECT_EQ(Statistic("95 % interval"), c.interval) << c.orders.size();
    }
}

// Position and breadth as read, d from Bragg's law, β cos θ as the fit stores
// it, Q and the residual from the line; every header carries its unit.
TEST_F(DetailsWindowTest, TableShowsEachOrderWithUnitsInTheHeads) {
    auto* table = Find<QTableWidget>("orderTable");
    std::vector<std::string> heads;
    for (int c = 0; c < table->columnCount(); ++c) {
        heads.push_back(ToSystemText(table->horizontalHeaderItem(c)->text()));
    }
    EXPECT_EQ(heads,
              (std::vector<std::string>{"Order", "Used", "Position (°2θ)", "d (Å)", "Breadth (°2θ)",
                                        "β cos θ (rad)", "Q (–)", "Fitted Q (–)", "Residual (–)"}));
    gPeakSet.selected[Order(4)] = 0;
    RecomputeFit();
    NotifyFitRecomputed();
    const double theta = 18.75 / 2.0 * 3.141592653589793 / 180.0;
    EXPECT_EQ(Cell(2, 0), "003");
    EXPECT_EQ(Cell(2, 1), "yes");
    EXPECT_EQ(Cell(3, 1), "no");
    EXPECT_EQ(Cell(2, 2), "18.750");
    EXPECT_NEAR(Numbers(Cell(2, 3)).at(0), 1.541838 / (2 * std::sin(theta)), 5e-5);
    EXPECT_NEAR(Numbers(Cell(2, 5)).at(0), 0.25 * 3.141592653589793 / 180 * std::cos(theta), 5e-7);
    EXPECT_EQ(Numbers(Cell(2, 6)).at(0), std::round(gOrderQTable.Q[Order(3)] * 1e4) / 1e4);
    const double fitted = Numbers(Cell(2, 7)).at(0);
    EXPECT_NEAR(Numbers(Cell(2, 8)).at(0), Numbers(Cell(2, 6)).at(0) - fitted, 1.5e-4);
    // The switched-off order still shows how far it lies from the line.
    EXPECT_NE(Cell(3, 8), "n/a");
}

// Typed peaks give a composition too, from the table's d at the chosen
// wavelength and without σ: each order's fraction is the interpolation
// 1/d = (1 − p)·l/D1 + p·m/D2 between its two components' orders, the
// fraction their plain mean; every number with its decimal point.
TEST_F(DetailsWindowTest, TheCompositionOfTypedPeaksFollowsTheInterpolation) {
    auto* table = Find<QTableWidget>("compositionTable");
    ASSERT_GT(table->rowCount(), 1);
    const double d1 = gDSpacingPair.D1;
    const double d2 = gDSpacingPair.D2;
    double sum = 0.0;
    for (int r = 0; r < table->rowCount(); ++r) {
        const int l = std::stoi(ToSystemText(table->item(r, 0)->text()));
        const int m = std::stoi(ToSystemText(table->item(r, 1)->text()));
        const double d = Numbers(Cell(l - 1, 3)).at(0);
        const double p = (l / d1 - 1 / d) / (l / d1 - m / d2);
        // The table's d has four decimals; the view computes from the full d.
        EXPECT_NEAR(Numbers(ToSystemText(table->item(r, 2)->text())).at(0), p, 2e-3) << l;
        EXPECT_EQ(ToSystemText(table->item(r, 3)->text()), "n/a");
        sum += window_->CurrentComposition().orders[static_cast<std::size_t>(r)].fraction;
    }
    auto* fraction = Find<QLabel>("composition Fraction of D2's layers");
    const std::string text = ToSystemText(fraction->text());
    EXPECT_NEAR(Numbers(text).at(0), sum / table->rowCount(), 5e-5) << text;
    EXPECT_NE(text.find(" (no σ: an order has no σ of its d)"), std::string::npos) << text;
    EXPECT_EQ(text.find(','), std::string::npos) << text;
}

// Another anode changes d and the mean size by the ratio of the wavelengths,
// and the view says which wavelength it used; a typed value that is not wholly
// a number is refused with the reason, keeping the one in use.
TEST_F(DetailsWindowTest, OtherWavelengthsAreNamedAndUsed) {
    const double cuSize = Numbers(Statistic("Mean size")).at(0);
    const double cuD = Numbers(Cell(0, 3)).at(0);
    auto* choice = Find<QComboBox>("wavelengthChoice");
    auto* note = Find<QLabel>("wavelengthNote");
    EXPECT_FALSE(note->isVisible());
    choice->setCurrentIndex(1);  // Co
    EXPECT_TRUE(note->isVisible());
    EXPECT_NE(ToSystemText(note->text()).find("Co Kα 1.79026 Å"), std::string::npos)
        << ToSystemText(note->text());
    EXPECT_NEAR(Numbers(Statistic("Mean size")).at(0), cuSize * 1.790260 / 1.541838, 1.0);
    EXPECT_NEAR(Numbers(Cell(0, 3)).at(0), cuD * 1.790260 / 1.541838, 2e-4);

    choice->setCurrentIndex(choice->count() - 1);
    auto* typed = Find<QLineEdit>("typedWavelength");
    ASSERT_TRUE(typed->isEnabled());
    ActivateWidget(window_);
    typed->setFocus();
    QTest::keyClicks(typed, "1,5");
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(window_->Details().wavelength.anode, &kAnodes[1]) << "kept Co";
    EXPECT_NE(ToSystemText(note->text()).find("not changed"), std::string::npos);
    EXPECT_FALSE(typed->toolTip().isEmpty());
    typed->clear();
    QTest::keyClicks(typed, "1.5");
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(window_->Details().wavelength.anode, nullptr);
    EXPECT_EQ(window_->Details().wavelength.value, 1.5);
    EXPECT_NE(ToSystemText(note->text()).find("1.5 Å"), std::string::npos);
}

TEST_F(DetailsWindowTest, CopiesTheTableAsCsvAndTextWithDecimalPoints) {
    Find<QPushButton>("copyCsv")->click();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("text/csv"));
    std::istringstream csv(data->text().toStdString());
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "order,used,position_deg,d_A,breadth_deg,beta_cos_theta_rad,Q,Q_fit,residual");
    std::getline(csv, line);
    EXPECT_EQ(line.rfind("1,yes,6.22,", 0), 0u) << line;
    // The β cos θ text reads back as the fit's own 32-bit value.
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) {
        cells.push_back(cell);
    }
    ASSERT_EQ(cells.size(), 9u);
    float x = 0;
    std::from_chars(cells[5].data(), cells[5].data() + cells[5].size(), x);
    EXPECT_EQ(x, gBreadthQFit.x[1]);
    int rows = 1;
    while (std::getline(csv, line)) {
        ++rows;
    }
    EXPECT_EQ(rows, 8);

    Find<QPushButton>("copyText")->click();
    const std::string text = ToSystemText(QApplication::clipboard()->text());
    EXPECT_EQ(text.rfind("Order\tUsed\tPosition (°2θ)", 0), 0u) << text;
    EXPECT_NE(text.find("001\tyes\t6.220\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\nSlope\t"), std::string::npos);
    EXPECT_EQ(text.find(','), std::string::npos) << "a comma in " << text;

    // Ctrl+C with the window active copies the same text.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(ActivateWidget(window_));
    PressKey(window_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ToSystemText(QApplication::clipboard()->text()), text);
}

// Offered only while every order used has a breadth standard error; the
// weighted line is then the one shown.
TEST_F(DetailsWindowTest, WeightedFitWhereStandardErrorsAreKnown) {
    auto* weighted = Find<QCheckBox>("weightedFit");
    EXPECT_FALSE(weighted->isEnabled());
    PerOrder<double> errors{};
    for (int l = 1; l <= kOrderCount; ++l) {
        errors[Order(l)] = 0.01 * l;
    }
    errors[Order(6)] = NAN;
    window_->SetBreadthStandardErrors(errors, gPeakSet.breadth);
    EXPECT_FALSE(weighted->isEnabled()) << "order 6 is used and has none";
    errors[Order(6)] = 0.06;
    window_->SetBreadthStandardErrors(errors, gPeakSet.breadth);
    ASSERT_TRUE(weighted->isEnabled());
    const std::string plain = Statistic("Slope");
    weighted->click();
    EXPECT_TRUE(window_->Details().statistics.weighted);
    EXPECT_EQ(Statistic("Points"), "8 (weighted fit)");
    EXPECT_NE(Statistic("Slope"), plain);
    // A breadth typed anew has no error any more: back to the plain fit.
    gPeakSet.breadth[Order(2)] = 0.5f;
    RecomputeFit();
    NotifyFitRecomputed();
    EXPECT_FALSE(weighted->isEnabled());
    EXPECT_FALSE(window_->Details().statistics.weighted);
}

// The view fits its axes to the points, also those the analysis plot cuts
// off, draws the used ones red and describes itself in words.
TEST_F(DetailsWindowTest, FitViewShowsEveryPointAndDescribesIt) {
    gPeakSet.breadth[Order(8)] = 3.0f;  // β cos θ far beyond 0.04
    RecomputeFit();
    NotifyFitRecomputed();
    auto* view = Find<FitViewWidget>("fitView");
    for (const OrderRow& row : window_->Details().rows) {
        EXPECT_GE(row.x, view->XLow()) << row.order;
        EXPECT_LE(row.x, view->XHigh()) << row.order;
        EXPECT_GE(row.q, view->QLow()) << row.order;
        EXPECT_LE(row.q, view->QHigh()) << row.order;
    }
    EXPECT_GT(view->XHigh(), 0.04);
    const std::string description = ToSystemText(view->accessibleDescription());
    EXPECT_EQ(description.rfind("Q (dimensionless) against β cos θ (rad): 8 points", 0), 0u)
        << description;
    EXPECT_EQ(description.find(','), description.find(", β")) << description;

    const QImage image = view->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            red += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000u;
        }
    }
    EXPECT_GT(red, 8 * 20);
}

// From the analysis dialog: the plot's context menu opens the view, and it
// follows the dialog's recomputes (here an order switched off).
TEST_F(DetailsWindowTest, FollowsTheAnalysisDialog) {
    {
        std::ofstream file("standard.pks", std::ios::binary);
        file << test::WorkedPksText();
    }
    bool ran = false;
    PushModalScript([&](TDialog& dialog) {
        auto* analysis = dynamic_cast<TAnalysisDialog*>(&dialog);
        ASSERT_NE(analysis, nullptr);
        ASSERT_NE(analysis->PlotWindow, nullptr);
        TDetailsWindow* details = analysis->PlotWindow->ShowDetails();
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(details->isVisible());
        EXPECT_EQ(analysis->PlotWindow->ShowDetails(), details) << "one per plot";
        EXPECT_EQ(details->Details().statistics.n, 8);
        ClickButton(dialog, analysis_dialog_ids::OrderButton(1));
        EXPECT_EQ(details->Details().statistics.n, 7);
        EXPECT_EQ(ToSystemText(details->findChild<QTableWidget*>("orderTable")->item(0, 1)->text()),
                  "no");
        ran = true;
        ClickButton(dialog, analysis_dialog_ids::kCloseButton);
    });
    RunAnalysisDialog(nullptr);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace lemvo
