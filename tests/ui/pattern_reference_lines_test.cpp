// The pattern window's reference lines, driven as a user drives them: the
// heated mount analysed as 10 / 14.2 Å, whose kaolinite peak the orders pass
// over and say so in the table; the lines shown with their check box (Alt+L)
// (Alt+L, delivered to the window as the system delivers keys) and read from
// the working folder's own table when there is one.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "drawing/metafile.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_test.h"
#include "tests/ui/pattern_window_wait.h"
#include "ui/pattern_plot.h"
#include "ui/pattern_window.h"

namespace lemvo {
namespace {

using testing::Settled;

const std::string kHeatedMount =
    std::string(LEMVO_SOURCE_DIR) + "/tests/pattern/real_patterns/heated_350C_mount.xy";

std::vector<std::string> PictureTexts(const TPatternWindow& window) {
    std::vector<std::string> texts;
    const Metafile picture = window.Plot()->Picture(1000, 600);
    for (const MetafileRecord& r : picture.Records()) {
        if (r.op == MetafileRecord::Op::kTextOut) {
            texts.push_back(r.text);
        }
    }
    return texts;
}

bool Shows(const TPatternWindow& window, const std::string& text) {
    const std::vector<std::string> texts = PictureTexts(window);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class PatternReferenceLinesTest : public testing::WindowTest {};

TEST_F(PatternReferenceLinesTest, PassedOverInTheTableAndLinesOnDemand) {
    TPatternWindow window(nullptr);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(window.OpenPattern(kHeatedMount));
    ASSERT_TRUE(Settled(&window));
    for (const auto& [name, text] : {std::pair{"D1 in Å", "10"}, std::pair{"D2 in Å", "14.2"}}) {
        QLineEdit* edit = FindNamed<QLineEdit>(&window, QString::fromUtf8(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(Settled(&window));
    }
    QPushButton* find =
        FindNamed<QPushButton>(&window, QStringLiteral("Find and fit the basal peaks"));
    ASSERT_NE(find, nullptr);
    QTest::mouseClick(find, Qt::LeftButton);
    ASSERT_TRUE(Settled(&window));

    // Order 3's row names the kaolinite peak it passed over, and why.
    const QString status = window.Table()->item(2, TPatternWindow::kStatusColumn)->text();
    EXPECT_TRUE(status.contains(QStringLiteral("passed over 24.8"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QString::fromUtf8("kaolinite 3.58 Å"))) << status.toStdString();
    EXPECT_FALSE(status.startsWith(QStringLiteral("fitted")) &&
                 std::abs(window.Peaks()[Order(3)].position - 24.8) < 0.2)
        << status.toStdString();

    QCheckBox* box = FindNamed<QCheckBox>(&window, QStringLiteral("Show reference lines"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(Shows(window, "kaolinite 3.58 Å"));
    // Its mnemonic is Alt+L.
    EXPECT_EQ(QKeySequence::mnemonic(box->text()), QKeySequence(Qt::ALT | Qt::Key_L));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Show reference lines"));
    EXPECT_TRUE(accessible->state().checked);
    for (const char* label : {"kaolinite 3.58 Å", "quartz 4.26 Å", "D1 003", "D2 001"}) {
        EXPECT_TRUE(Shows(window, label)) << label;
    }

    // The working folder's own table, once there is one, at the next showing.
    std::ofstream("reference_lines.dat") << "gypsum ; 7.6\n";
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(Shows(window, "D1 003"));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(Shows(window, "gypsum 7.6 Å"));
    EXPECT_FALSE(Shows(window, "kaolinite 3.58 Å"));
}

}  // namespace
}  // namespace lemvo
