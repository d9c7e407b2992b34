// One sample's work across the analysis dialog and the pattern window, driven
// as a user drives it: the one D1/D2 pair both windows share, the refits that
// follow a changed pair, the better pair offered where the fitted peaks sit
// in neighbouring orders' places.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <string>

#include "model/dspacing_pair.h"
#include "model/peak_set.h"
#include "resources/analysis_dialog_ids.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "ui/analysis_dialog.h"
#include "ui/pattern_window.h"
#include "ui/program_records.h"

namespace lemvo {
namespace {

namespace ids = analysis_dialog_ids;

const std::string kSample = std::string(LEMVO_SOURCE_DIR) + "/data/illite_smectite.xy";

template <typename Widget>
Widget* Named(QWidget* window, const QString& name) {
    for (Widget* widget : window->findChildren<Widget*>()) {
        if (widget->accessibleName() == name) {
            return widget;
        }
    }
    return nullptr;
}

QPushButton* Button(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == text) {
            return button;
        }
    }
    return nullptr;
}

// Types into a field and finishes it with Return.
void TypeInto(QLineEdit* edit, const QString& text) {
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

class SampleWorkflowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        ResetProgramRecords();
        ClearModalScripts();
        SetMessageBoxScript(&boxes_);
    }
    void TearDown() override {
        SetMessageBoxScript(nullptr);
        ClearModalScripts();
        QDir::setCurrent(previous_);
    }

    // Runs the analysis dialog on the pair, lets `script` work and closes it.
    void WithDialog(float d1, float d2, const std::function<void(TAnalysisDialog&)>& script) {
        gDSpacingPair.D1 = d1;
        gDSpacingPair.D2 = d2;
        bool ran = false;
        PushModalScript([&](TDialog& dialog) {
            ran = true;
            auto* analysis = dynamic_cast<TAnalysisDialog*>(&dialog);
            ASSERT_NE(analysis, nullptr);
            script(*analysis);
            ClickButton(dialog, ids::kCloseButton);
        });
        RunAnalysisDialog(nullptr);
        EXPECT_TRUE(ran);
    }

    QTemporaryDir dir_;
    QString previous_;
    MessageBoxScript boxes_;
};

TEST_F(SampleWorkflowTest, UseInAnalysisWaitsForAPattern) {
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(Button(window, QStringLiteral("Use in analysis"))->isEnabled());
    });
    // A window without a pattern (its file dialog cancelled) has nothing to
    // hand over, and the fields stay as they are.
    WithDialog(17.0f, 10.0f, [&](TAnalysisDialog& dialog) {
        SetOpenFileScript([](const std::string&) { return std::nullopt; });
        TPatternWindow* window = dialog.OpenPatternWindow("");
        SetOpenFileScript(nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(Button(window, QStringLiteral("Use in analysis"))->isEnabled());
        EXPECT_EQ(dialog.GetDlgItemText(ids::PositionEdit(1), 20), "0.000");
    });
}

TEST_F(SampleWorkflowTest, EitherWindowsPairIsTheOtherOnesAndRefitsTheOrders) {
    WithDialog(14.2f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Named<QLineEdit>(window, QStringLiteral("D1 in Å"))->text(),
                  QStringLiteral("14.200"));
        // 14.2/10 puts the 26.35 °2θ reflection into order 4's interval.
        EXPECT_NEAR(window->Peaks()[3].position, 26.35, 0.02);

        // The pattern window's pair becomes the analysis dialog's, and the
        // orders are fitted anew at once.
        TypeInto(Named<QLineEdit>(window, QStringLiteral("D1 in Å")), QStringLiteral("17"));
        EXPECT_EQ(dialog.GetDlgItemText(ids::kD1Edit, 20), "17");
        EXPECT_EQ(gDSpacingPair.D1, 17.0f);
        EXPECT_NEAR(window->Peaks()[4].position, 26.35, 0.02);
        EXPECT_EQ(window->Peaks()[4].status, PeakStatus::kFitted);

        // The analysis dialog's pair, applied with Update!, comes back.
        ClearText(dialog, ids::kD1Edit);
        TypeText(dialog, ids::kD1Edit, "14.2");
        ClickButton(dialog, ids::kUpdateButton);
        EXPECT_EQ(Named<QLineEdit>(window, QStringLiteral("D1 in Å"))->text(),
                  QStringLiteral("14.200"));
        EXPECT_NEAR(window->Peaks()[3].position, 26.35, 0.02);
    });
}

TEST_F(SampleWorkflowTest, TheBetterPairIsOfferedNotTaken) {
    WithDialog(14.2f, 10.0f, [&](TAnalysisDialog& dialog) {
        TPatternWindow* window = dialog.OpenPatternWindow(kSample);
        ASSERT_NE(window, nullptr);
        auto* note = Named<QLabel>(window, QStringLiteral("Better pair"));
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(window->SuggestedAssignment().found);
        EXPECT_FALSE(note->isHidden());
        EXPECT_TRUE(note->text().startsWith(
            QStringLiteral("The fitted peaks sit better as orders 001, 002, 005, 006, 007 of D1 ")))
            << note->text().toStdString();
        // Nothing changed until the user says so.
        EXPECT_EQ(gDSpacingPair.D1, 14.2f);
        QPushButton* use = Button(window, QStringLiteral("Use the suggested pair"));
        ASSERT_NE(use, nullptr);
        QTest::mouseClick(use, Qt::LeftButton);
        EXPECT_NEAR(gDSpacingPair.D1, 17.0, 0.25);
        EXPECT_NEAR(gDSpacingPair.D2, 10.0, 0.15);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(window->Peaks()[i].status, PeakStatus::kFitted) << "order " << i + 1;
        }
        EXPECT_NEAR(window->Peaks()[4].position, 26.35, 0.02);
        EXPECT_FALSE(window->SuggestedAssignment().found);
        EXPECT_TRUE(note->isHidden());
    });
}

}  // namespace
}  // namespace lemvo
