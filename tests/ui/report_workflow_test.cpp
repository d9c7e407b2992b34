// The window's "Export report…" after a pattern's orders went into the
// analysis: the report names the sample's series of patterns with their
// checksums and treatments, the breadth kind, the pattern window's pair and
// the Fine-tune's, and no longer the analysis window's peak set file; once
// other peaks are loaded it names those again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_checksum.h"
#include "files/peak_file.h"
#include "model/dspacing_pair.h"
#include "model/number_text.h"
#include "platform/message_box.h"
#include "resources/analysis_dialog_ids.h"
#include "tests/plot/page_words.h"
#include "tests/support/analysis_dialog_script.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_test.h"
#include "tests/ui/pattern_window_wait.h"
#include "ui/analysis_dialog.h"
#include "ui/pattern_peak_source.h"
#include "ui/pattern_window.h"
#include "ui/program_records.h"

namespace lemvo {
namespace {

namespace ids = analysis_dialog_ids;
using testing::Settled;

const std::string kSample = std::string(LEMVO_SOURCE_DIR) + "/data/illite_smectite.xy";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReportWorkflowTest : public testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        TPatternWindow::SetAutosaveFolder(Path("data"));
    }
    void TearDown() override {
        TPatternWindow::SetAutosaveFolder("");
        WindowTest::TearDown();
    }

    // Runs the analysis dialog on the pair, lets `script` work and closes it.
    void WithDialog(float d1, float d2, const std::function<void(TAnalysisDialog&)>& script) {
        gDSpacingPair.D1 = d1;
        gDSpacingPair.D2 = d2;
        testing::InAnalysisDialog(script);
    }

    // "Export report…" of the pattern window's Analysis menu, saving to `name`.
    std::string ExportReport(TPatternWindow* window, const std::string& name) {
        const std::string path = Path(name);
        SetSaveReportScript(
            [path](const std::string&) -> std::optional<std::string> { return path; });
        EXPECT_TRUE(PickMenu(window->MenuBar(), QStringLiteral("Analysis"),
                             QStringLiteral("Export report…")));
        return ReadText(path);
    }
};

TEST_F(ReportWorkflowTest, ReportNamesTheSeriesWhoseOrdersWereUsed) {
    std::filesystem::copy_file(kSample, Path("S12_AD.xy"));
    std::filesystem::copy_file(kSample, Path("S12_EG.xy"));
    std::string error;
    const std::string checksum = FileSha256(Path("S12_EG.xy"), error).value_or("");
    ASSERT_EQ(checksum.size(), 64u) << error;
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        dialog.OpenStartFiles({Path("S12_AD.xy"), Path("S12_EG.xy")});
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        QTest::mouseClick(FindButton(window, QStringLiteral("Use in analysis")), Qt::LeftButton);
        ASSERT_TRUE(Settled(window));

        const std::string html = ExportReport(window, "series.html");
        ASSERT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
        for (const std::string& part :
             {std::string("fitted in the pattern S12_EG.xy"),
              std::string("S12_EG.xy — EG — analysed"), std::string("S12_AD.xy — AD"),
              "SHA-256 " + checksum, std::string("integral breadth"),
              std::string("17.000 Å / 10.000 Å (the orders looked for with it)"),
              std::string("not refined"), std::string(">001<"), std::string("Lemvo 1.")}) {
            EXPECT_NE(html.find(part), std::string::npos) << part;
        }
        EXPECT_EQ(html.find("standard.pks"), std::string::npos);

        // The PDF of the window: one page, the pattern and its series on it,
        // no word over another or in the margins (the page's 12 mm).
        if (test::PdfWordsAvailable()) {
            ExportReport(window, "series.pdf");
            const std::vector<test::RenderedPage> pages = test::PdfWords(Path("series.pdf"));
            ASSERT_EQ(pages.size(), 1u);
            const std::string words = test::PageText(pages);
            for (const std::string& part :
                 {std::string("S12_AD.xy"), checksum, std::string("001")}) {
                EXPECT_NE(words.find(part), std::string::npos) << part;
            }
            const double margin = 12.0 / 25.4 * 72.0;
            for (const std::string& fault :
                 test::LayoutFaults(pages[0].words, margin, margin, pages[0].width - margin,
                                    pages[0].height - margin)) {
                ADD_FAILURE() << fault;
            }
        }

        // A saved session, reopened, names the series again.
        ASSERT_TRUE(window->SaveSession(Path("S12.lemvo")));
        ResetPatternPeakSource();
        ASSERT_TRUE(window->OpenSession(Path("S12.lemvo")));
        ASSERT_TRUE(Settled(window));
        EXPECT_NE(ExportReport(window, "reopened.html").find("S12_EG.xy — EG — analysed"),
                  std::string::npos);

        // Fine-tune from the pair: the report names where it started and the
        // pair it left.
        PushModalScript([](TDialog& results) { CloseFromFrame(results); });
        ClickButton(dialog, ids::kFineTuneButton);
        const std::string refined = ExportReport(window, "refined.html");
        const std::string result = FormatFixed3(gDSpacingPair.D1) + " Å / " +
                                   FormatFixed3(gDSpacingPair.D2) +
                                   " Å (Fine-tune from 17.000 Å / "
                                   "10.000 Å";
        EXPECT_NE(refined.find(result), std::string::npos) << result;

        // Peaks typed over the pattern's are no longer the pattern's.
        dialog.SetDlgItemText(ids::PositionEdit(1), "6.3");
        ClickButton(dialog, ids::kUpdateButton);
        const std::string typed = ExportReport(window, "typed.html");
        EXPECT_EQ(typed.find("fitted in the pattern"), std::string::npos);
        EXPECT_NE(typed.find("as the peak set file gives them"), std::string::npos);
        boxes_.answers = {IDNO, IDNO};
    });
}

// With "Reference lines" shown when the orders go to the analysis, the
// report's diffractogram draws the other phases' lines and names them; shown
// no longer at the next Use in analysis, the report is as before.
TEST_F(ReportWorkflowTest, ReportDrawsTheReferenceLinesTheWindowShows) {
    std::filesystem::copy_file(kSample, Path("S12_EG.xy"));
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        dialog.OpenStartFiles({Path("S12_EG.xy")});
        TPatternWindow* window = dialog.PatternWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Settled(window));
        QCheckBox* box = FindNamed<QCheckBox>(window, QStringLiteral("Show reference lines"));
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(box->isChecked());
        QPushButton* use = FindButton(window, QStringLiteral("Use in analysis"));
        QTest::mouseClick(use, Qt::LeftButton);
        ASSERT_TRUE(Settled(window));
        const std::string html = ExportReport(window, "lines.html");
        const std::size_t at = html.find("Reference lines in the diffractogram: chlorite 14.2");
        ASSERT_NE(at, std::string::npos) << html;
        EXPECT_NE(html.find("calcite 3.035", at), std::string::npos);
        if (test::PdfWordsAvailable()) {
            ExportReport(window, "lines.pdf");
            const std::vector<test::RenderedPage> pages = test::PdfWords(Path("lines.pdf"));
            ASSERT_EQ(pages.size(), 1u);
            const double margin = 12.0 / 25.4 * 72.0;
            for (const std::string& fault :
                 test::LayoutFaults(pages[0].words, margin, margin, pages[0].width - margin,
                                    pages[0].height - margin)) {
                ADD_FAILURE() << fault;
            }
        }

        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_FALSE(box->isChecked());
        QTest::mouseClick(use, Qt::LeftButton);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(ExportReport(window, "plain.html").find("Reference lines"), std::string::npos);
        boxes_.answers = {IDNO, IDNO};
    });
}

}  // namespace
}  // namespace lemvo
