// The window program on a desktop whose locale writes numbers with a decimal
// comma: this test executable starts with LC_ALL=de_DE.UTF-8 in its
// environment and makes its toolkit as the program does. Every number the
// windows show, read back and write keeps the decimal point; the user's
// language stays.
#include <locale.h>
#include <clocale>

#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include "files/peak_file.h"
#include "main_window_fixture.h"
#include "model/breadth_q_fit.h"
#include "model/number_text.h"
#include "model/peak_set.h"
#include "model/read_number.h"
#include "model/refinement.h"
#include "resources/analysis_dialog_ids.h"
#include "resources/results_dialog_ids.h"
#include "tests/files/comma_locale.h"
#include "tests/model/worked_example.h"
#include "tests/support/analysis_dialog_script.h"
#include "tests/ui/pattern_window_wait.h"
#include "ui/analysis_dialog.h"
#include "ui/pattern_window.h"
#include "ui/plot_window.h"

namespace lemvo::testing {
namespace {

namespace analysis = analysis_dialog_ids;

constexpr const char* kCommaLocale = kCommaLocaleName;

// The worked peak set: R 0.996 and a mean size of 678 Å at D1 14.2, D2 10.
const std::string kWorkedPeaks = test::WorkedPksText();

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    return lines;
}

class CommaLocaleTest : public ProgramFixture {
  protected:
    void SetUp() override {
        if (!CommaLocaleInstalled()) {
            GTEST_SKIP() << "the locale " << kCommaLocale
                         << " is not installed (scripts/install-deps.sh generates it)";
        }
        ProgramFixture::SetUp();
        WriteMinerals(kSixRecords);
        dir_.Write(kDefaultPeakFileName, kWorkedPeaks);
    }

    // Presses "Analysis..." and lets `script` drive the analysis dialog, which
    // it must end.
    static void InAnalysis(TMainDialog& dialog, std::function<void(TAnalysisDialog&)> script) {
        bool ran = false;
        ScriptAnalysisDialog(ran, std::move(script), false);
        Click(dialog, ids::kAnalysisButton);
        ClearModalScripts();
        EXPECT_TRUE(ran);
    }
};

// The comma comes from the environment the test set, so the program did start
// in the user's locale; only the numbers of the C library went back to C.
TEST_F(CommaLocaleTest, TheProgramStartsInTheUsersLocaleWithNumbersApart) {
    EXPECT_EQ(QLocale::system().name().toStdString(), "de_DE");
    EXPECT_EQ(QLocale().decimalPoint().toStdString(), ",");
    EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)), kCommaLocale);
    EXPECT_EQ(std::string(std::setlocale(LC_COLLATE, nullptr)), kCommaLocale);
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
}

TEST_F(CommaLocaleTest, MainDialogShowsAndReadsPoints) {
    TMainDialog& dialog = Start();
    EXPECT_EQ(QTexts(dialog), kQTexts142And10);
    EXPECT_EQ(RankTexts(dialog), kRanks142And10);
    FocusOn(dialog, ids::kD1Edit);
    Retype(dialog, ids::kD1Edit, "14.2345");
    EXPECT_EQ(gDSpacingPair.D1, 14.2345f);

    // Opening and closing the analysis moves neither d-spacing.
    InAnalysis(dialog, [](TAnalysisDialog& analysisDialog) {
        EXPECT_EQ(Text(analysisDialog, analysis::kD1Edit), "14.234");
        EXPECT_EQ(Text(analysisDialog, analysis::kD2Edit), "10.000");
        Click(analysisDialog, analysis::kCloseButton);
    });
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "14.234");
    EXPECT_EQ(Text(dialog, ids::kD2Edit), "10.000");
    EXPECT_EQ(gDSpacingPair.D1, 14.234f);
    EXPECT_EQ(gDSpacingPair.D2, 10.0f);
}

TEST_F(CommaLocaleTest, AnalysisFieldsLegendSavedFileAndResultLinesKeepThePoint) {
    TMainDialog& dialog = Start();
    std::string legend;
    std::vector<std::string> results;
    InAnalysis(dialog, [&](TAnalysisDialog& analysisDialog) {
        EXPECT_EQ(Text(analysisDialog, analysis::PositionEdit(1)), "6.220");
        EXPECT_EQ(Text(analysisDialog, analysis::BreadthEdit(1)), "0.400");
        EXPECT_EQ(Text(analysisDialog, analysis::kD1Edit), "14.200");
        EXPECT_EQ(gPeakSet.position[Order(1)], 6.22f);
        EXPECT_EQ(gPeakSet.breadth[Order(1)], 0.4f);
        Click(analysisDialog, analysis::kUpdateButton);
        ASSERT_NE(analysisDialog.PlotWindow, nullptr);
        QWidget* plot = analysisDialog.PlotWindow->Widget();
        plot->grab();
        legend = ToSystemText(plot->accessibleDescription());

        Retype(analysisDialog, analysis::kSaveNameEdit, "run1");
        Click(analysisDialog, analysis::kSaveButton);

        PushModalScript([&](TDialog& resultsDialog) {
            const int count = resultsDialog.GetCount(results_dialog_ids::kResultList);
            for (int i = 0; i < count; ++i) {
                results.push_back(resultsDialog.GetText(results_dialog_ids::kResultList, i));
            }
            ASSERT_GE(count, 2);
            DoubleClickItem(resultsDialog, results_dialog_ids::kResultList, 0);
        });
        Click(analysisDialog, analysis::kFineTuneButton);
        ASSERT_FALSE(results.empty());
        // The picked line's pair, as printed, is what the fields show.
        EXPECT_EQ(Text(analysisDialog, analysis::kD1Edit),
                  FormatFixed3(ReadNumber(results.front().substr(10))));
        EXPECT_EQ(Text(analysisDialog, analysis::kD2Edit),
                  FormatFixed3(ReadNumber(results.front().substr(19))));
        Click(analysisDialog, analysis::kCloseButton);
    });

    EXPECT_EQ(legend, "R = 0.996     D1 = 14.200 Å    D2 = 10.000 Å    mean size = 678 Å");
    const std::vector<std::string> lines = Lines(ReadBytes(dir_.File("run1.pks")));
    ASSERT_EQ(lines.size(), 18U);
    EXPECT_EQ(lines[0], "6.220");
    EXPECT_EQ(lines[8], "0.400");
    EXPECT_EQ(lines[16], "14.2");
    EXPECT_EQ(lines[17], "10");
    for (const std::string& line : results) {
        EXPECT_EQ(line.find(','), std::string::npos) << line;
        EXPECT_EQ(line.substr(0, 4), "  0.") << line;
    }
    // The pair picked there reaches the main dialog whole, not cut at a comma.
    EXPECT_EQ(Text(dialog, ids::kD1Edit), FormatFixed3(ReadNumber(results.front().substr(10))));
    EXPECT_EQ(Text(dialog, ids::kD1Edit).find(','), std::string::npos);
    EXPECT_GT(gDSpacingPair.D1, 13.5f);
}

// The pattern window's instrument breadth is typed with the point, as every
// field reads; a comma is refused rather than read as 0 or 36. The corrected
// breadths it shows and exports keep the point.
TEST_F(CommaLocaleTest, PatternWindowInstrumentCorrectionKeepsThePoint) {
    TPatternWindow window(nullptr);
    ASSERT_TRUE(window.OpenPattern(std::string(LEMVO_SOURCE_DIR) + "/data/illite_smectite.xy"));
    ASSERT_TRUE(Settled(&window));
    auto field = [&](const QString& name) {
        for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == name) {
                return edit;
            }
        }
        return static_cast<QLineEdit*>(nullptr);
    };
    auto type = [](QLineEdit* edit, const QString& text) {
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    type(field(QStringLiteral("D1 in Å")), QStringLiteral("17"));
    type(field(QStringLiteral("D2 in Å")), QStringLiteral("10"));
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Find peaks")) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    ASSERT_TRUE(Settled(&window));
    ASSERT_EQ(window.Peaks()[Order(1)].status, PeakStatus::kFitted);
    QLineEdit* breadth = field(QStringLiteral("Constant instrument FWHM in °2θ"));
    type(breadth, QStringLiteral("0,08"));
    EXPECT_FALSE(window.Instrument().has_value());
    type(breadth, QStringLiteral("0.08"));
    ASSERT_TRUE(window.Instrument().has_value());
    EXPECT_EQ(window.Instrument()->coefficients[0], 0.08);
    const QString corrected = window.Table()->item(0, TPatternWindow::kCorrectedColumn)->text();
    EXPECT_EQ(corrected.toStdString(),
              FormatDecimal(window.Correction(window.Peaks()[Order(1)]).corrected, 'f', 4));
    EXPECT_FALSE(corrected.contains(QLatin1Char(',')));
    EXPECT_TRUE(corrected.contains(QLatin1Char('.')));
    const std::string csv = window.TableCsv();
    const std::string row =
        csv.substr(csv.find('\n') + 1, csv.find('\n', csv.find('\n') + 1) - csv.find('\n') - 1);
    EXPECT_TRUE(row.ends_with(
        "," + FormatDecimal(window.Correction(window.Peaks()[Order(1)]).corrected, 'g', 9) +
        ",corrected"))
        << row;
}

}  // namespace
}  // namespace lemvo::testing
