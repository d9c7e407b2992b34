// The dialog controls as they show their texts: edits from their first
// character, static texts whole on their line, drop-down lists in the room the
// template gives them.
#include "platform/dialog_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "platform/dialog.h"
#include "platform/resource_script.h"
#include "resources/analysis_dialog_ids.h"
#include "resources/main_dialog_ids.h"
#include "tests/platform/dialog_fixture.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"

namespace lemvo {
namespace {

using testing::RecordingDialog;

// Static texts: 11 to 13 too wide for their boxes (left, centred, right), 14
// short in a wide box, 15 in a box three lines high.
constexpr const char* kStaticsScript = R"(
STATICS DIALOG 0, 0, 160, 80
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Statics"
BEGIN
    CONTROL "Max. broadening", 11, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 40, 4, 20, 8
    CONTROL "Max. broadening", 12, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER, 40, 14, 20, 8
    CONTROL "Max. broadening", 13, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_RIGHT, 40, 24, 20, 8
    CONTROL "Short", 14, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 40, 34, 100, 8
    CONTROL "A text that takes more than one line in its box", 15, "STATIC", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 40, 46, 40, 24
END
)";

int BaseX() {
    return GetDialogBaseUnits() & 0xFFFF;
}
int BaseY() {
    return (GetDialogBaseUnits() >> 16) & 0xFFFF;
}

// The box of a template rectangle, in pixels.
QRect Box(int x, int y, int w, int h) {
    return QRect(DialogUnitsToPixelsX(x, BaseX()), DialogUnitsToPixelsY(y, BaseY()),
                 DialogUnitsToPixelsX(w, BaseX()), DialogUnitsToPixelsY(h, BaseY()));
}

std::unique_ptr<RecordingDialog> OpenShown(const char* templateName) {
    auto dialog = std::make_unique<RecordingDialog>(nullptr, templateName);
    EXPECT_TRUE(dialog->Create());
    dialog->Show(SW_SHOWNORMAL);
    EXPECT_TRUE(ActivateWindow(*dialog));
    return dialog;
}

class ProgramDialogControlsTest : public ::testing::Test {
  protected:
    void TearDown() override { ProcessPendingDeletes(); }
};

TEST_F(ProgramDialogControlsTest, ProgramTextShowsFromItsFirstCharacter) {
    auto dialog = OpenShown("SIMULIER");
    for (const int id : {analysis_dialog_ids::PositionEdit(1), analysis_dialog_ids::kD2Edit}) {
        SCOPED_TRACE(id);
        auto* edit = dynamic_cast<DialogEdit*>(dialog->Control(id));
        ASSERT_NE(edit, nullptr);
        for (const char* text : {"12.460", "10.000", "123456.789012345"}) {
            // Also while the field has the focus, its caret at the end.
            ASSERT_TRUE(FocusControl(*dialog, id));
            edit->end(false);
            dialog->SetDlgItemText(id, text);
            EXPECT_EQ(edit->text().toStdString(), text);
            EXPECT_EQ(edit->cursorPosition(), 0) << text;
            // The first character stands at the left of the field.
            const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            EXPECT_LE(caret.left(), edit->width() / 4) << text;
        }
    }
    // The template's own text too.
    auto* first = dynamic_cast<DialogEdit*>(dialog->Control(analysis_dialog_ids::BreadthEdit(1)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cursorPosition(), 0);
}

// The analysis dialog's fields show their values with three decimals: the
// widest two-digit value fits each field whole, with the program's font.
TEST_F(ProgramDialogControlsTest, NumberFieldsShowTheirThreeDecimalValuesWhole) {
    auto dialog = OpenShown("SIMULIER");
    std::vector<int> ids = {analysis_dialog_ids::kD1Edit, analysis_dialog_ids::kD2Edit};
    for (int order = 1; order <= 8; ++order) {
        ids.push_back(analysis_dialog_ids::PositionEdit(order));
        ids.push_back(analysis_dialog_ids::BreadthEdit(order));
    }
    for (const int id : ids) {
        SCOPED_TRACE(id);
        auto* edit = dynamic_cast<DialogEdit*>(dialog->Control(id));
        ASSERT_NE(edit, nullptr);
        for (const char* text : {"88.888", "51.380", "14.200", "10.000"}) {
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(QString::fromLatin1(text)),
                      edit->TextRoom())
                << text;
        }
    }
}

TEST_F(ProgramDialogControlsTest, TypingInANarrowFieldStillStopsAtItsWidth) {
    auto dialog = OpenShown("SIMULIER");
    const int id = analysis_dialog_ids::PositionEdit(1);
    auto* edit = dynamic_cast<DialogEdit*>(dialog->Control(id));
    ASSERT_NE(edit, nullptr);
    dialog->SetDlgItemText(id, "12.460");
    const std::string typed = "123456789012345678901234567890";
    ASSERT_TRUE(ClearText(*dialog, id));
    ASSERT_TRUE(TypeText(*dialog, id, typed));
    const QString kept = edit->text();
    ASSERT_GT(kept.size(), 0);
    ASSERT_LT(kept.size(), static_cast<qsizetype>(typed.size()));
    EXPECT_EQ(kept.toStdString(), typed.substr(0, static_cast<std::size_t>(kept.size())));
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(kept), edit->TextRoom());
}

TEST_F(ProgramDialogControlsTest, EveryStaticTextOfTheProgramShowsWholeOnOneLine) {
    for (const char* name : {"DIALOG_1", "SIMULIER", "DIALOG_2"}) {
        SCOPED_TRACE(name);
        auto dialog = OpenShown(name);
        const auto labels = dialog->Widget()->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        for (const QLabel* label : labels) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_FALSE(label->wordWrap());
            EXPECT_GE(label->contentsRect().width(),
                      label->fontMetrics().horizontalAdvance(label->text()));
        }
    }
}

TEST_F(ProgramDialogControlsTest, ComponentListDropsDownToTheTemplatesHeight) {
    auto dialog = OpenShown("DIALOG_1");
    const int id = main_dialog_ids::kMainComponentList;
    auto* combo = dynamic_cast<DialogComboBox*>(dialog->Control(id));
    ASSERT_NE(combo, nullptr);
    dialog->ResetContent(id);
    for (int i = 0; i < 10; ++i) {
        dialog->AddString(id, "Mineral " + std::to_string(i));
    }
    ASSERT_TRUE(DropDownAndClose(*dialog, id));
    // The template gives field and dropped list 45 units together.
    const int itemHeight = combo->view()->sizeHintForRow(0);
    ASSERT_GT(itemHeight, 0);
    const int room = DialogUnitsToPixelsY(45, BaseY()) - combo->height();
    const int expected = std::max(1, room / itemHeight);
    EXPECT_EQ(combo->maxVisibleItems(), expected);
    ASSERT_LT(expected, 10);

    // Opened, the list shows that many items and scrolls through the rest.
    combo->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(combo->view()->viewport()->height() / itemHeight, expected);
    EXPECT_TRUE(combo->view()->verticalScrollBar()->isVisible());
    EXPECT_GT(combo->view()->verticalScrollBar()->maximum(), 0);
    // Below the field, not laid over it.
    EXPECT_GE(combo->view()->window()->geometry().top(),
              combo->mapToGlobal(QPoint(0, combo->height())).y() - 1);
    combo->hidePopup();
}

// A drop-down list makes its list the first time it opens, not while the
// dialog starts; opened, it is the list the toolkit makes when it handles the
// style change at once: the same kind of items, as many shown, in the same
// place, with the same size asked for.
TEST_F(ProgramDialogControlsTest, ComponentListIsMadeWhenItFirstOpensAsAtOnce) {
    QWidget window;
    window.resize(400, 300);
    DialogComboBox lazy(&window);
    DialogComboBox eager(&window);
    // The toolkit's own handling of the change, as before the list was left
    // for later.
    QEvent change(QEvent::StyleChange);
    QApplication::sendEvent(&eager, &change);
    for (DialogComboBox* combo : {&lazy, &eager}) {
        // As the dialog builds it: its room first, its items afterwards.
        combo->setGeometry(20, combo == &lazy ? 20 : 150, 160, 24);
        combo->SetDroppedHeight(120);
        for (int i = 0; i < 12; ++i) {
            combo->AddItem(QStringLiteral("Mineral %1").arg(i), nullptr);
        }
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(lazy.findChild<QAbstractItemView*>(), nullptr);  // not made yet
    EXPECT_EQ(lazy.sizeHint(), eager.sizeHint());
    EXPECT_EQ(lazy.minimumSizeHint(), eager.minimumSizeHint());
    EXPECT_EQ(lazy.maxVisibleItems(), eager.maxVisibleItems());
    QRect popups[2];
    for (DialogComboBox* combo : {&lazy, &eager}) {
        combo->setFocus();
        combo->showPopup();
        QApplication::processEvents();
        ASSERT_TRUE(combo->view()->isVisible());
        EXPECT_STREQ(combo->itemDelegate()->metaObject()->className(), "QComboBoxDelegate");
        popups[combo == &lazy ? 0 : 1] = combo->view()->window()->geometry();
        combo->hidePopup();
        QApplication::processEvents();
    }
    EXPECT_EQ(popups[0].size(), popups[1].size());
    EXPECT_EQ(popups[0].left(), popups[1].left());
    EXPECT_EQ(popups[0].top() - 20, popups[1].top() - 150);
}

class StaticTextTest : public ::testing::Test {
  protected:
    StaticTextTest() : script_(ParseResourceScript(kStaticsScript, "statics.rc")) {
        ReplaceProgramResources(&script_);
    }
    ~StaticTextTest() override { ReplaceProgramResources(nullptr); }
    void TearDown() override { ProcessPendingDeletes(); }

    static void ExpectWhole(const QLabel* label) {
        EXPECT_FALSE(label->wordWrap());
        EXPECT_GE(label->contentsRect().width(),
                  label->fontMetrics().horizontalAdvance(label->text()));
    }

    ResourceScript script_;
};

TEST_F(StaticTextTest, TooWideTextWidensItsLabelByItsAlignment) {
    auto dialog = OpenShown("STATICS");
    const QRect left = Box(40, 4, 20, 8);
    const QRect centre = Box(40, 14, 20, 8);
    const QRect right = Box(40, 24, 20, 8);

    auto* leftLabel = qobject_cast<QLabel*>(dialog->Control(11));
    ASSERT_NE(leftLabel, nullptr);
    ExpectWhole(leftLabel);
    ASSERT_GT(leftLabel->width(), left.width());
    EXPECT_EQ(leftLabel->geometry().topLeft(), left.topLeft());
    EXPECT_EQ(leftLabel->height(), left.height());

    auto* centreLabel = qobject_cast<QLabel*>(dialog->Control(12));
    ASSERT_NE(centreLabel, nullptr);
    ExpectWhole(centreLabel);
    const QRect grown = centreLabel->geometry();
    ASSERT_GT(grown.width(), centre.width());
    EXPECT_EQ(grown.top(), centre.top());
    // As much on either side, to the pixel that an odd growth leaves over.
    const int leftGrowth = centre.left() - grown.left();
    const int rightGrowth = grown.right() - centre.right();
    EXPECT_GE(leftGrowth, 0);
    EXPECT_TRUE(rightGrowth == leftGrowth || rightGrowth == leftGrowth + 1)
        << leftGrowth << " " << rightGrowth;

    auto* rightLabel = qobject_cast<QLabel*>(dialog->Control(13));
    ASSERT_NE(rightLabel, nullptr);
    ExpectWhole(rightLabel);
    ASSERT_GT(rightLabel->width(), right.width());
    EXPECT_EQ(rightLabel->geometry().topRight(), right.topRight());
}

TEST_F(StaticTextTest, TextThatFitsKeepsTheBoxAndTallBoxesWrap) {
    auto dialog = OpenShown("STATICS");
    auto* shortLabel = qobject_cast<QLabel*>(dialog->Control(14));
    ASSERT_NE(shortLabel, nullptr);
    EXPECT_EQ(shortLabel->geometry(), Box(40, 34, 100, 8));
    EXPECT_FALSE(shortLabel->wordWrap());

    auto* tall = qobject_cast<QLabel*>(dialog->Control(15));
    ASSERT_NE(tall, nullptr);
    EXPECT_TRUE(tall->wordWrap());
    EXPECT_EQ(tall->geometry(), Box(40, 46, 40, 24));
}

TEST_F(StaticTextTest, ProgramTextRefitsTheLabel) {
    auto dialog = OpenShown("STATICS");
    auto* label = qobject_cast<QLabel*>(dialog->Control(14));
    ASSERT_NE(label, nullptr);
    const QRect box = Box(40, 34, 100, 8);
    const std::string wide = "A much longer text than the box of this label can hold";
    dialog->SetDlgItemText(14, wide);
    EXPECT_EQ(dialog->GetDlgItemText(14, 100), wide);
    ExpectWhole(label);
    EXPECT_GT(label->width(), box.width());
    EXPECT_EQ(label->geometry().topLeft(), box.topLeft());
    // A short text again: the template's box.
    dialog->SetDlgItemText(14, "S");
    EXPECT_EQ(label->geometry(), box);
}

// Fits `text` in boxes from 4 pixels short of its advance to 8 beyond it and
// compares each with the geometry that asking the label always gives. `extra`:
// 0 none, 1 a margin, 2 an indent, 3 a frame.
void ExpectFittedAsAsked(QWidget& parent, const QString& text, Qt::Alignment alignment, int extra) {
    const int advance = parent.fontMetrics().horizontalAdvance(text);
    for (int slack = -4; slack <= 8; ++slack) {
        SCOPED_TRACE(text.toStdString() + " slack " + std::to_string(slack) + " extra " +
                     std::to_string(extra) + " font " + parent.font().toString().toStdString());
        const QRect box(30, 5, std::max(1, advance + slack), 12);
        DialogStatic label(&parent, box, alignment);
        if (extra == 1) {
            label.setMargin(2);
        } else if (extra == 2) {
            label.setIndent(3);
        } else if (extra == 3) {
            label.setFrameShape(QFrame::Box);
        }
        label.SetTextFitted(text);

        const QMargins margins = label.contentsMargins();
        const int needed = std::max(label.fontMetrics().horizontalAdvance(text) + margins.left() +
                                        margins.right() + 2 * label.frameWidth(),
                                    label.sizeHint().width());
        QRect expected = box;
        if (needed > box.width()) {
            expected.setWidth(needed);
            if (alignment == Qt::AlignHCenter) {
                expected.moveLeft(box.x() - (needed - box.width()) / 2);
            } else if (alignment == Qt::AlignRight) {
                expected.moveRight(box.right());
            }
        }
        EXPECT_EQ(label.geometry(), expected);
    }
}

// A label is fitted without asking for its size hint where its text stays well
// inside the box; that must come to the same geometry as asking always: the
// wider of the box and of what the text and the label ask for, placed by the
// alignment. Boxes from a few pixels short of the text to a few beyond it, for
// plain labels and for labels with a margin, an indent or a frame.
TEST(StaticTextFit, ComesToTheGeometryTheLabelAsksFor) {
    QWidget parent;
    const QString texts[] = {
        "001:",   "0.250", "Max. broadening", "Second component", "Q", "W", "f",
        "jump f", "(rf",   "Ångström 14.2"};
    QFont italic = parent.font();
    italic.setItalic(true);
    italic.setPointSize(16);
    QFont bold = parent.font();
    bold.setBold(true);
    enum class Extra { kNone, kMargin, kIndent, kFrame };
    for (const QFont& font : {parent.font(), italic, bold}) {
        parent.setFont(font);
        for (const Extra extra : {Extra::kNone, Extra::kMargin, Extra::kIndent, Extra::kFrame}) {
            for (const Qt::Alignment alignment :
                 {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
                for (const QString& text : texts) {
                    ExpectFittedAsAsked(parent, text, alignment, static_cast<int>(extra));
                }
            }
        }
    }
}

// A text set again unchanged keeps the label where the last fit put it; set
// again after its font, margin, indent, frame or place changed in between, it
// comes to the geometry a new label fitted to it from the start has.
TEST(StaticTextFit, TheSameTextAgainComesWhereAFreshFitDoes) {
    QWidget parent;
    enum class Change { kNone, kFont, kMargin, kIndent, kFrame, kMoved, kOtherTextBetween };
    const auto apply = [](DialogStatic& label, Change change) {
        if (change == Change::kFont) {
            QFont big = label.font();
            big.setPointSize(big.pointSize() * 2);
            label.setFont(big);
        } else if (change == Change::kMargin) {
            label.setMargin(6);
        } else if (change == Change::kIndent) {
            label.setIndent(9);
        } else if (change == Change::kFrame) {
            label.setFrameShape(QFrame::Box);
        }
    };
    const QString texts[] = {"Q", "Max. broadening", "A much longer text than its box holds"};
    for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
        for (const QString& text : texts) {
            for (const Change change :
                 {Change::kNone, Change::kFont, Change::kMargin, Change::kIndent, Change::kFrame,
                  Change::kMoved, Change::kOtherTextBetween}) {
                SCOPED_TRACE(text.toStdString() + " change " +
                             std::to_string(static_cast<int>(change)));
                const int advance = parent.fontMetrics().horizontalAdvance(text);
                const QRect box(30, 5, advance + 1, 12);
                DialogStatic label(&parent, box, alignment);
                label.SetTextFitted(text);
                apply(label, change);
                if (change == Change::kMoved) {
                    label.setGeometry(0, 0, 3, 3);
                } else if (change == Change::kOtherTextBetween) {
                    label.SetTextFitted(text + text);
                }
                label.SetTextFitted(text);

                DialogStatic fresh(&parent, box, alignment);
                apply(fresh, change);
                fresh.SetTextFitted(text);
                EXPECT_EQ(label.geometry(), fresh.geometry());
            }
        }
    }
}

}  // namespace
}  // namespace lemvo
