// What assistive tools see of the platform's windows: roles and names.
#include "platform/accessibility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QWidget>

#include "platform/dialog.h"
#include "platform/window.h"
#include "resources/analysis_dialog_ids.h"
#include "resources/main_dialog_ids.h"
#include "resources/results_dialog_ids.h"
#include "tests/support/user_actions.h"

namespace lemvo {
namespace {

// Creates windows and template dialogs, asks Qt for the accessible interface of a widget or
// control, and checks the role, name, children and relations it reports. Create has to succeed
// before a widget can be looked up. A null widget gives a null interface, which the tests catch
// with an assertion before they read from it. The dialogs are locals of their test, and the
// fixture clears pending deletions afterwards.
QAccessibleInterface* Interface(QWidget* widget) {
    return widget != nullptr ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// Uses the pointer unchecked, so it has to be tested for null beforehand. The result is UTF-8 in a
// std::string, which compares with the expected literals by content and not by address.
std::string NameOf(QAccessibleInterface* iface) {
    return iface->text(QAccessible::Name).toStdString();
}

class AccessibilityTest : public ::testing::Test {
  protected:
    // Runs after the locals of the test body are destroyed, so deletions queued by closing dialogs
    // are carried out before the next test starts.
    void TearDown() override { ProcessPendingDeletes(); }
};

TEST_F(AccessibilityTest, DialogWindowsAreDialogsNamedByTheirCaptions) {
    struct Row {
        const char* templateName;
        const char* caption;
    };
    // The type is spelled out for the elements because a loop over a bare braced list needs one it
    // can deduce.
    for (const Row& row :
         {Row{"DIALOG_1", "Lemvo V.1.0   Release 2"}, Row{"SIMULIER", "Lemvo refinement"},
          Row{"DIALOG_2", "Refinement Results"}}) {
        SCOPED_TRACE(row.templateName);
        TDialog dialog(nullptr, row.templateName);
        ASSERT_TRUE(dialog.Create());
        QAccessibleInterface* iface = Interface(dialog.Widget());
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Dialog);
        EXPECT_EQ(NameOf(iface), row.caption);
        // A correct role and name would be of little use if the controls inside were hidden from
        // assistive tools.
        EXPECT_GT(iface->childCount(), 0);
    }
}

TEST_F(AccessibilityTest, MainWindowsAreWindows) {
    TWindow window(nullptr, "minerals.dat");
    // Style and size are creation attributes, so they are set before Create.
    window.Attr.Style = WS_OVERLAPPEDWINDOW;
    window.Attr.W = 200;
    window.Attr.H = 150;
    ASSERT_TRUE(window.Create());
    QAccessibleInterface* iface = Interface(window.Widget());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Window);
    EXPECT_EQ(NameOf(iface), "minerals.dat");
}

TEST_F(AccessibilityTest, ShadePanelsAreGroupingsAndLinesSeparators) {
    TDialog dialog(nullptr, "DIALOG_1");
    ASSERT_TRUE(dialog.Create());
    struct Row {
        int id;
        QAccessible::Role role;
    };
    // The ids are looked up in one dialog, and a missing control shows up as a null interface with
    // its id in the message.
    for (const Row& row : {Row{main_dialog_ids::kQPanel, QAccessible::Grouping},
                           Row{main_dialog_ids::kHeadDivider, QAccessible::Separator},
                           Row{main_dialog_ids::kColumnDivider, QAccessible::Separator}}) {
        QAccessibleInterface* iface = Interface(dialog.Control(row.id));
        ASSERT_NE(iface, nullptr) << row.id;
        EXPECT_EQ(iface->role(), row.role) << row.id;
    }
    // No shade control is a bare frame.
    QAccessibleInterface* window = Interface(dialog.Widget());
    // Looks at the direct children of the dialog and not deeper. Border is the role Qt gives a
    // plain QFrame, so a shade control without a role of its own would be found here.
    for (int i = 0; i < window->childCount(); ++i) {
        EXPECT_NE(window->child(i)->role(), QAccessible::Border) << i;
    }
}

// A drop-down list reads as the item it shows, name and value alike, as the
// toolkit's own lists do; its label labels it through the relation, and names
// it only while it shows nothing.
TEST_F(AccessibilityTest, DropDownListsShowTheirPickAndAreLabelledByTheirLabels) {
    TDialog dialog(nullptr, "DIALOG_1");
    ASSERT_TRUE(dialog.Create());
    struct Row {
        int id;
        const char* name;
    };
    for (const Row& row : {Row{main_dialog_ids::kMainComponentList, "Main component"},
                           Row{main_dialog_ids::kSecondComponentList, "Second component"}}) {
        SCOPED_TRACE(row.id);
        auto* combo = qobject_cast<QComboBox*>(dialog.Control(row.id));
        ASSERT_NE(combo, nullptr);
        QAccessibleInterface* iface = Interface(combo);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::ComboBox);
        // This has to come before the items are added: the label's text serves as the name just
        // while no item is picked.
        EXPECT_EQ(NameOf(iface), row.name);  // nothing shown yet

        for (const char* item : {"Chlorite", "Illite"}) {
            dialog.AddString(row.id, item);
        }
        // The interface obtained earlier is asked again after both picks, so the name must follow
        // the current item and not be fixed when the interface is first queried.
        dialog.SetCurSel(row.id, 0);
        EXPECT_EQ(NameOf(iface), "Chlorite");
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), "Chlorite");
        dialog.SetCurSel(row.id, 1);
        EXPECT_EQ(NameOf(iface), "Illite");
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), "Illite");

        // The relation is walked both ways, from the list to its label and from the label back to
        // the list, since a tool may start at either end. The label keeps its own text although
        // the list is by now named Illite.
        const auto labels = iface->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(NameOf(labels.front().first), row.name);
        EXPECT_EQ(labels.front().first->role(), QAccessible::StaticText);
        const auto labelled = labels.front().first->relations(QAccessible::Labelled);
        ASSERT_EQ(labelled.size(), 1);
        // Compares object identity, so another control with the same name would not pass.
        EXPECT_EQ(labelled.front().first->object(), static_cast<QObject*>(combo));

        // Its list is its one child.
        ASSERT_EQ(iface->childCount(), 1);
        QAccessibleInterface* list = iface->child(0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->object(), static_cast<QObject*>(combo->view()));
        // child and indexOfChild must be inverses, or a tool that moves up from the list and down
        // again would lose its place.
        EXPECT_EQ(iface->indexOfChild(list), 0);
        // One child for each of the two strings added above.
        EXPECT_EQ(list->childCount(), 2);
    }
}

TEST_F(AccessibilityTest, FieldsKeepTheirRolesAndNames) {
    struct Row {
        const char* templateName;
        int id;
        QAccessible::Role role;
        const char* name;
    };
    const Row rows[] = {
        {"SIMULIER", analysis_dialog_ids::PositionEdit(1), QAccessible::EditableText, "Pos.: 001"},
        {"SIMULIER", analysis_dialog_ids::kUpdateButton, QAccessible::PushButton, "Update!"},
        {"SIMULIER", analysis_dialog_ids::kFileList, QAccessible::List, "Another file?"},
        {"DIALOG_2", results_dialog_ids::kResultList, QAccessible::List, "1-R D1 D2"},
    };
    for (const Row& row : rows) {
        // An id means something just within its template, so the trace gives both.
        SCOPED_TRACE(std::string(row.templateName) + " " + std::to_string(row.id));
        // A fresh dialog per row, even where the template repeats, keeps one row's state out of
        // the next.
        TDialog dialog(nullptr, row.templateName);
        ASSERT_TRUE(dialog.Create());
        QAccessibleInterface* iface = Interface(dialog.Control(row.id));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), row.role);
        EXPECT_EQ(NameOf(iface), row.name);
    }
}

}  // namespace
}  // namespace lemvo
