// A large pattern in the pattern window, used as a user would: it opens and
// shows itself while its orders are fitted off the GUI thread, the fit can be
// cancelled, and a field finished meanwhile is refitted afterwards.
#include "ui/pattern_fit_worker.h"
#include "tests/ui/pattern_window_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/anode.h"
#include "model/diffraction.h"
#include "model/number_text.h"
#include "profile/basal_peaks.h"
#include "tests/pattern/pattern_samples.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_test.h"
#include "ui/pattern_window.h"

namespace lemvo {
namespace {

// The sample's first five orders (D1 = 17, D2 = 10 Å) as Kα doublets on a
// sloping background, `points` points from 2 to 30 °2θ, counts with Gaussian
// noise of Poisson size from a fixed seed; written as two-column text.
std::string WriteLargePattern(const std::string& name, int points) {
    struct Order {
        double position, height, fwhm;
    };
    const Order orders[] = {{6.285882, 6000, 0.806985},
                            {9.929790, 900, 0.500705},
                            {16.254552, 1500, 0.581402},
                            {19.935137, 400, 0.740208},
                            {26.349039, 2200, 0.354689}};
    std::uint64_t state = 88172645463325252ULL;
    auto uniform = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (static_cast<double>(state >> 11) + 0.5) * 0x1.0p-53;
    };
    std::FILE* out = std::fopen(name.c_str(), "w");
    const double step = 28.0 / (points - 1);
    for (int i = 0; i < points; ++i) {
        const double x = 2.0 + i * step;
        double mean = 420.0 - 4.0 * x;
        for (const Order& o : orders) {
            for (int line = 0; line < 2; ++line) {
                const double centre =
                    line == 0 ? o.position
                              : Kalpha2Angle(o.position, kCopperKalpha2 / kCopperKalpha1);
                const double t = 2.0 * (x - centre) / o.fwhm;
                const double h = line == 0 ? o.height : 0.5 * o.height;
                mean += h * (0.5 / (1.0 + t * t) + 0.5 * std::exp(-std::log(2.0) * t * t));
            }
        }
        const double gauss =
            std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * 3.141592653589793 * uniform());
        std::fprintf(out, "%.7f %.0f\n", x,
                     std::max(0.0, std::round(mean + std::sqrt(mean) * gauss)));
    }
    std::fclose(out);
    return name;
}

std::string ReadAll(const std::string& name) {
    std::string bytes;
    if (std::FILE* in = std::fopen(name.c_str(), "rb")) {
        char buffer[1 << 16];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
            bytes.append(buffer, got);
        }
        std::fclose(in);
    }
    return bytes;
}

// Does `action` once the window is busy, looking every 10 ms.
void WhenBusy(TPatternWindow& window, const std::function<void()>& action) {
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, &window, [timer, &window, action] {
        if (window.Busy()) {
            timer->stop();
            timer->deleteLater();
            action();
        }
    });
    timer->start(10);
}

class PatternFitWorkerTest : public testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window_.show();
        ASSERT_NE(FindField(&window_, QStringLiteral("D1 in Å")), nullptr);
        ASSERT_TRUE(TypeInto(FindField(&window_, QStringLiteral("D1 in Å")), QStringLiteral("17")));
        ASSERT_TRUE(TypeInto(FindField(&window_, QStringLiteral("D2 in Å")), QStringLiteral("10")));
    }

    TPatternWindow window_{nullptr};
};

TEST_F(PatternFitWorkerTest, ThePatternShowsWhileItsOrdersAreFitted) {
    const std::string path = WriteLargePattern("large.xy", 200000);
    std::size_t pointsWhileFitting = 0;
    bool fittedWhileFitting = true;
    WhenBusy(window_, [&] {
        // Once the read is done the pattern is the window's while it fits.
        auto* check = new QTimer(&window_);
        QObject::connect(check, &QTimer::timeout, &window_, [&, check] {
            if (!window_.CurrentPattern().x.empty() && window_.Busy()) {
                check->stop();
                check->deleteLater();
                pointsWhileFitting = window_.CurrentPattern().x.size();
                fittedWhileFitting = window_.Peaks()[Order(1)].status == PeakStatus::kFitted;
            }
        });
        check->start(5);
    });
    ASSERT_TRUE(window_.OpenPattern(path));
    ASSERT_TRUE(testing::Settled(&window_));
    EXPECT_FALSE(window_.Busy());
    EXPECT_EQ(pointsWhileFitting, 200000u);
    EXPECT_FALSE(fittedWhileFitting);
    for (int order = 1; order <= 5; ++order) {
        const FittedPeak& row = window_.Peaks()[Order(order)];
        EXPECT_EQ(row.status, PeakStatus::kFitted) << order << ": " << row.reason;
    }
    EXPECT_NEAR(window_.Peaks()[Order(1)].position, 6.2859, 0.003);
}

TEST_F(PatternFitWorkerTest, CancelKeepsWhatTheWindowShowedAndAFinishedFieldIsRefitted) {
    // Enough points that the fit of the orders outlasts the progress
    // dialog's delay by far, on a loaded machine too.
    const std::string path = WriteLargePattern("large.xy", 1200000);
    // Cancel in the progress dialog as soon as it shows.
    bool clicked = false;
    WhenBusy(window_, [&] {
        auto* look = new QTimer(&window_);
        QObject::connect(look, &QTimer::timeout, &window_, [&, look] {
            for (QProgressDialog* dialog : window_.findChildren<QProgressDialog*>()) {
                if (dialog->isVisible() && dialog->labelText().contains(QStringLiteral("orders"))) {
                    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                        look->stop();
                        look->deleteLater();
                        QTest::mouseClick(button, Qt::LeftButton);
                        clicked = true;
                        return;
                    }
                }
            }
        });
        look->start(20);
    });
    ASSERT_TRUE(window_.OpenPattern(path));
    ASSERT_TRUE(testing::Settled(&window_));
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(window_.Busy());
    EXPECT_EQ(window_.CurrentPattern().x.size(), 1200000u);
    for (const FittedPeak& row : window_.Peaks()) {
        EXPECT_NE(row.status, PeakStatus::kFitted);
    }

    // D1 finished while the refit runs: that fit ends, then the orders are
    // looked for again with the new D1.
    bool typed = false;
    WhenBusy(window_, [&] {
        ASSERT_TRUE(
            TypeInto(FindField(&window_, QStringLiteral("D1 in Å")), QStringLiteral("16.5")));
        typed = true;
    });
    ASSERT_TRUE(TypeInto(FindField(&window_, QStringLiteral("D2 in Å")), QStringLiteral("10.1")));
    ASSERT_TRUE(testing::Settled(&window_));
    EXPECT_TRUE(typed);
    EXPECT_FALSE(window_.Busy());
    const ExpectedRange range = ComputeExpectedRange(1, 16.5, 10.1, kCopperKalpha1);
    EXPECT_NEAR(window_.Peaks()[Order(1)].expectedLow, range.low, 1e-4);
    EXPECT_NEAR(window_.Peaks()[Order(1)].expectedHigh, range.high, 1e-4);
}

// Edits made while the orders of a large pattern are fitted: each is applied,
// the ones that need a fit of their own after it, none lost to the fit's end.
TEST_F(PatternFitWorkerTest, EditsMadeWhileTheOrdersAreFittedAreAllApplied) {
    const std::string path = WriteLargePattern("large.xy", 200000);
    bool editedWhileFitting = false;
    auto* look = new QTimer(&window_);
    QObject::connect(look, &QTimer::timeout, &window_, [&, look] {
        if (window_.CurrentPattern().x.empty() || !window_.Busy()) {
            return;  // not read yet
        }
        look->stop();
        look->deleteLater();
        // The pattern shows and its orders are being fitted.
        editedWhileFitting = window_.Peaks()[Order(1)].status != PeakStatus::kFitted;
        window_.Table()->item(1, TPatternWindow::kUseColumn)->setCheckState(Qt::Unchecked);
        window_.Table()->item(2, TPatternWindow::kStartColumn)->setText(QStringLiteral("16.2"));
        QComboBox* breadth = nullptr;
        for (QComboBox* box : window_.findChildren<QComboBox*>()) {
            if (box->accessibleName() == QStringLiteral("Breadth to use")) {
                breadth = box;
            }
        }
        ASSERT_NE(breadth, nullptr);
        breadth->setCurrentIndex(breadth->findText(QStringLiteral("FWHM")));
        ASSERT_TRUE(TypeInto(FindField(&window_, QStringLiteral("Treatment label")),
                             QStringLiteral("EG 2")));
        editedWhileFitting = editedWhileFitting && window_.Busy();
    });
    look->start(5);
    ASSERT_TRUE(window_.OpenPattern(path));
    ASSERT_TRUE(testing::Settled(&window_));
    EXPECT_TRUE(editedWhileFitting);
    // The order left out stays out; the others are fitted.
    EXPECT_EQ(window_.Table()->item(1, TPatternWindow::kUseColumn)->checkState(), Qt::Unchecked);
    EXPECT_EQ(window_.BreadthTexts()[Order(2)], "");
    EXPECT_EQ(window_.Peaks()[Order(1)].status, PeakStatus::kFitted);
    // The start typed meanwhile was fitted after the orders, from there.
    EXPECT_EQ(window_.Table()->item(2, TPatternWindow::kStartColumn)->text(),
              QStringLiteral("16.200"));
    EXPECT_EQ(window_.Peaks()[Order(3)].status, PeakStatus::kFitted);
    EXPECT_NEAR(window_.Peaks()[Order(3)].position, 16.2546, 0.01);
    // The FWHM chosen meanwhile is the one handed over.
    EXPECT_EQ(window_.BreadthTexts()[Order(1)],
              FormatDecimal(window_.Peaks()[Order(1)].fwhm, 'f', 4));
    ASSERT_GE(window_.Analysed(), 0);
    EXPECT_EQ(window_.Series()[static_cast<std::size_t>(window_.Analysed())].label, "EG 2");
    EXPECT_TRUE(boxes_.shown.empty());
}

// Escape while a pattern is read: the read is dropped, the pattern shown and
// its fits stay as they were, and nothing is reported as an error. So for
// every long step of a read: a text streamed by, a packed text unpacked as it
// streams, a binary file decoded, a packed one unpacked whole, a packed XML
// document.
TEST_F(PatternFitWorkerTest, ACancelledReadKeepsThePatternShownAndItsFits) {
    ASSERT_TRUE(window_.OpenPattern(std::string(LEMVO_SOURCE_DIR) + "/data/illite_smectite.xy"));
    ASSERT_TRUE(testing::Settled(&window_));
    const std::string shown = window_.CurrentPattern().file;
    const double position = window_.Peaks()[Order(1)].position;
    ASSERT_EQ(window_.Peaks()[Order(1)].status, PeakStatus::kFitted);
    const QString title = window_.windowTitle();

    const std::string large = WriteLargePattern("large.xy", 400000);
    const std::string text = ReadAll(large);
    const testing::Scan scan{2.0, 0.00002, 1400000};
    auto write = [](const std::string& name, const std::string& bytes) {
        std::FILE* out = std::fopen(name.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        return name;
    };
    const std::string files[] = {
        large,
        write("large.xy.gz", testing::Gzip(text)),
        write("large.raw", testing::BrukerRawV1(scan)),
        write("large.raw.gz", testing::Gzip(testing::BrukerRawV1(scan))),
        write("large.xrdml.gz", testing::Gzip(testing::XrdmlFile({scan}))),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(ActivateWidget(&window_));
        ASSERT_TRUE(window_.OpenPattern(file));
        EXPECT_TRUE(window_.Busy());
        QTest::keyClick(&window_, Qt::Key_Escape);
        ASSERT_TRUE(testing::Settled(&window_));
        EXPECT_EQ(window_.CurrentPattern().file, shown);
        EXPECT_EQ(window_.CurrentPattern().x.size(), 2901u);
        EXPECT_EQ(window_.Peaks()[Order(1)].position, position);
        EXPECT_EQ(window_.windowTitle(), title);
        EXPECT_TRUE(boxes_.shown.empty());
    }
}

// Adding mounts and reopening a session read their files off the GUI thread:
// each call returns before the files are read, and the series comes when
// they are.
TEST_F(PatternFitWorkerTest, SeriesAndSessionReadsReturnAtOnce) {
    const std::vector<std::string> mounts = {WriteLargePattern("S1_AD.xy", 200000),
                                             WriteLargePattern("S1_EG.xy", 200000)};
    window_.AddPatterns(mounts);
    EXPECT_TRUE(window_.Busy());
    EXPECT_TRUE(window_.Series().empty());
    window_.SetOverlayOffset(0.5);  // asked for while they are read
    ASSERT_TRUE(testing::Settled(&window_));
    ASSERT_EQ(window_.Series().size(), 2u);
    EXPECT_EQ(window_.Analysed(), 1);  // the glycolated one
    EXPECT_EQ(window_.CurrentPattern().x.size(), 200000u);
    EXPECT_EQ(window_.Peaks()[Order(1)].status, PeakStatus::kFitted);
    const TPatternWindow::SeriesEntry& ad = window_.Series()[0];
    ASSERT_EQ(ad.drawn.size(), ad.pattern.y.size());
    const double tallest =
        *std::max_element(window_.CurrentPattern().y.begin(), window_.CurrentPattern().y.end());
    EXPECT_DOUBLE_EQ(ad.drawn[10], ad.pattern.y[10] + 0.5 * tallest);

    // Another mount to analyse, changed the user's mind while it is read:
    // the analysed one and the series stay as they were.
    ASSERT_TRUE(ActivateWidget(&window_));
    window_.SeriesTable()->setCurrentCell(0, 1);
    QTest::mouseClick(FindButton(&window_, QStringLiteral("Analyse this one")), Qt::LeftButton);
    EXPECT_TRUE(window_.Busy());
    QTest::keyClick(&window_, Qt::Key_Escape);
    ASSERT_TRUE(testing::Settled(&window_));
    EXPECT_EQ(window_.Analysed(), 1);
    EXPECT_EQ(window_.CurrentPattern().file, mounts[1]);
    EXPECT_EQ(window_.Series()[0].pattern.file, mounts[0]);
    EXPECT_EQ(window_.Series()[0].label, "AD");
    EXPECT_EQ(FindField(&window_, QStringLiteral("Treatment label"))->text(), QStringLiteral("EG"));

    const std::string session = Path("S1.lemvo");
    ASSERT_TRUE(window_.SaveSession(session));
    TPatternWindow reopened(nullptr);
    ASSERT_TRUE(reopened.OpenSession(session));
    EXPECT_TRUE(reopened.Busy());
    EXPECT_TRUE(reopened.Series().empty());
    ASSERT_TRUE(testing::Settled(&reopened));
    EXPECT_EQ(reopened.Series().size(), 2u);
    EXPECT_EQ(reopened.CurrentPattern().file, Path(mounts[1]));
    EXPECT_EQ(reopened.SessionPath(), session);
    EXPECT_EQ(reopened.Peaks()[Order(1)].position, window_.Peaks()[Order(1)].position);
    EXPECT_TRUE(boxes_.shown.empty());
}

// A window closed while it reads and fits goes at once: its work is stopped
// and waited for, and nothing of it arrives afterwards.
TEST_F(PatternFitWorkerTest, AWindowClosedWhileItWorksGoesCleanly) {
    const std::string large = WriteLargePattern("large.xy", 400000);
    auto* closing = new TPatternWindow(nullptr);
    closing->setAttribute(Qt::WA_DeleteOnClose);
    closing->show();
    const QPointer<TPatternWindow> alive(closing);
    ASSERT_TRUE(closing->OpenPattern(large));
    ASSERT_TRUE(closing->Busy());
    EXPECT_TRUE(closing->close());
    ProcessPendingDeletes();
    EXPECT_TRUE(alive.isNull());
    QTest::qWait(0);  // a finished read or fit has nowhere to go
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST(RunOffGuiThreadTest, ReportsTheEndOrTheCancel) {
    int sum = 0;
    EXPECT_TRUE(RunOffGuiThread(nullptr, QStringLiteral("adding"), [&](WorkProgress& progress) {
        for (int i = 1; i <= 100; ++i) {
            progress.Report(static_cast<std::size_t>(i), 100);
            sum += i;
        }
    }));
    EXPECT_EQ(sum, 5050);
    EXPECT_FALSE(RunOffGuiThread(nullptr, QStringLiteral("stopping"),
                                 [](WorkProgress& progress) { progress.Cancel(); }));
}

}  // namespace
}  // namespace lemvo
