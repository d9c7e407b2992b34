// "Export report…" of the analysis dialog's plot: one page of the current
// analysis as PDF (checked by rendering it) or HTML. This executable runs
// under a decimal-comma locale (LC_ALL=de_DE.UTF-8).
#include "ui/report_export.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/peak_file.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/number_text.h"
#include "model/peak_set.h"
#include "platform/message_box.h"
#include "platform/system_text.h"
#include "tests/files/temp_dir.h"
#include "tests/model/worked_example.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "ui/details_window.h"
#include "ui/plot_window.h"
#include "ui/program_records.h"

namespace lemvo {
namespace {

using testing::ReadBytes;
using testing::TempDir;

class ReportExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramRecords();
        gDSpacingPair = test::kWorkedPair;
        gPeakSet = test::WorkedPeaksAllOrders();
        gPeakSet.selected[Order(8)] = 0;
        RecomputeFit();
        CurrentPeakFileName = "run1.pks";
        SetMessageBoxScript(&boxes_);
        parent_.Attr.W = 700;
        parent_.Attr.H = 400;
        ASSERT_TRUE(parent_.Create());
        plot_ = new TPlotWindow(&parent_);
        plot_->Attr.Style |= WS_CHILD | WS_VISIBLE | WS_BORDER;
        plot_->Attr.W = 450;
        plot_->Attr.H = 300;
        ASSERT_TRUE(plot_->Create());
        parent_.Show(SW_SHOW);
    }
    void TearDown() override {
        SetSaveReportScript({});
        SetMessageBoxScript(nullptr);
    }

    // Chooses "Export report…" in the plot's context menu, the file dialog
    // answering `path`.
    void ExportTo(const std::string& path) {
        SetSaveReportScript([path](const std::string& proposed) -> std::optional<std::string> {
            EXPECT_EQ(proposed, "report.pdf");
            return path;
        });
        QWidget* widget = plot_->Widget();
        bool found = false;
        QTimer::singleShot(0, [&found] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == FromSystemText(kExportReportMenuText)) {
                    found = true;
                    menu->setActiveAction(action);
                    PressKey(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
        });
        const QPoint position(50, 50);
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, widget->mapToGlobal(position));
        QApplication::sendEvent(widget, &event);
        EXPECT_TRUE(found);
    }

    TWindow parent_{nullptr, "Report test"};
    TPlotWindow* plot_ = nullptr;
    MessageBoxScript boxes_;
};

TEST_F(ReportExportTest, HtmlReportHoldsTheAnalysisWithDecimalPoints) {
    TempDir dir;
    const std::string path = dir.File("run1.html");
    ExportTo(path);
    ASSERT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
    const std::string html = ReadBytes(path);
    for (const char* expected :
         {"run1.pks", "14.200", "10.000", "Cu Kα 1.541838 Å", "none", "<svg", "β cos θ"}) {
        EXPECT_NE(html.find(expected), std::string::npos) << expected;
    }
    // The R and size of the 32-bit fit, as the legend shows them.
    EXPECT_NE(html.find(FormatFixed3(gBreadthQFit.R)), std::string::npos);
    EXPECT_EQ(html.find("14,200"), std::string::npos);
}

// The report reads the analysis through the records it is handed, not the
// program-wide ones.
TEST_F(ReportExportTest, ReportIsOfTheRecordsItIsHanded) {
    struct OtherRecords final : AnalysisRecords {
        DSpacingPair pair{17.0f, 9.5f};
        PeakSet peaks = test::WorkedPeaksAllOrders();
        OrderQTable orderQ{};
        BreadthQFit fit{};
        RefinementLog log{};
        std::string file = "other.pks";
        const DSpacingPair& Pair() const override { return pair; }
        const PeakSet& Peaks() const override { return peaks; }
        const OrderQTable& OrderQ() const override { return orderQ; }
        const BreadthQFit& Fit() const override { return fit; }
        const RefinementLog& Refinement() const override { return log; }
        const std::string& PeakFileName() const override { return file; }
    } other;
    RecomputeFit(other.pair, other.peaks, other.orderQ, other.fit);
    ASSERT_NE(other.fit.R, gBreadthQFit.R);
    TempDir dir;
    const std::string path = dir.File("other.html");
    ASSERT_TRUE(ExportAnalysisReport(path, Wavelength{}, other).ok);
    const std::string html = ReadBytes(path);
    for (const std::string& expected : {std::string("other.pks"), std::string("17.000"),
                                        std::string("9.500"), FormatFixed3(other.fit.R)}) {
        EXPECT_NE(html.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(html.find("run1.pks"), std::string::npos);
}

// The wavelength chosen in the details view is the report's, named in it.
TEST_F(ReportExportTest, ReportTakesTheDetailsViewsWavelength) {
    TDetailsWindow* details = plot_->ShowDetails();
    ASSERT_NE(details, nullptr);
    auto* choice = details->findChild<QComboBox*>("wavelengthChoice");
    ASSERT_NE(choice, nullptr);
    choice->setCurrentIndex(4);  // Mo
    TempDir dir;
    const std::string path = dir.File("mo.html");
    ExportTo(path);
    const std::string html = ReadBytes(path);
    EXPECT_NE(html.find("Mo Kα 0.710749 Å"), std::string::npos);
    EXPECT_EQ(html.find("Cu Kα"), std::string::npos);
}

// The peak set file analysed is named with its SHA-256, as sha256sum prints
// it, while the peaks shown are still the file's; an edited field makes them
// peaks of no file, and the digest is left out.
TEST_F(ReportExportTest, ReportNamesThePeakSetFilesSha256) {
    TempDir dir;
    const std::string file = dir.File("run2.pks");
    dir.Write("run2.pks", test::WorkedPksText());
    std::FILE* pipe = ::popen(("sha256sum '" + file + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char digest[65] = {};
    const std::size_t read = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    ASSERT_EQ(read, 64u) << "sha256sum is not installed";
    CurrentPeakFileName = file;
    ApplyPeakFileLines(ReadPeakFileLines(file), gPeakSet, gDSpacingPair);
    RecomputeFit();

    const std::string path = dir.File("run2.html");
    ExportTo(path);
    ASSERT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
    EXPECT_NE(ReadBytes(path).find("SHA-256 " + std::string(digest)), std::string::npos);

    gPeakSet.breadth[Order(2)] = 0.56f;
    RecomputeFit();
    ExportTo(path);
    EXPECT_EQ(ReadBytes(path).find("SHA-256"), std::string::npos);
}

// The PDF is one page that a PDF renderer draws, not a blank sheet.
TEST_F(ReportExportTest, PdfReportRendersAsOnePage) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftoppm is not installed (scripts/install-deps.sh installs it)";
    }
    TempDir dir;
    const std::string path = dir.File("run1.PDF");
    ExportTo(path);
    ASSERT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
    EXPECT_EQ(ReadBytes(path).rfind("%PDF-", 0), 0u);
    const std::string command = "pdftoppm -r 30 -png '" + path + "' '" + dir.File("page") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const QImage page(QString::fromStdString(dir.File("page-1.png")));
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(QImage(QString::fromStdString(dir.File("page-2.png"))).isNull()) << "one page";
    int dark = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            dark += qGray(page.pixel(x, y)) < 128;
        }
    }
    EXPECT_GT(dark, 500);
}

// Another extension is refused with a message, and no file is written; a
// folder that cannot be written to is reported with the system's reason.
TEST_F(ReportExportTest, RefusedNamesAndFailedWritesAreReported) {
    TempDir dir;
    ExportTo(dir.File("run1.txt"));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].text.find("run1.txt"), std::string::npos) << boxes_.shown[0].text;
    EXPECT_NE((boxes_.shown[0].text + boxes_.shown[0].detail).find(kReportExtensionError),
              std::string::npos);
    EXPECT_TRUE(ReadBytes(dir.File("run1.txt")).empty());

    ExportTo(dir.File("missing/run1.html"));
    ASSERT_EQ(boxes_.shown.size(), 2u);
}

}  // namespace
}  // namespace lemvo
