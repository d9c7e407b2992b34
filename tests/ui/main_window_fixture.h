#pragma once

// The program as a user meets it, for the tests of the main dialog, the mineral
// list editor and the application: a fresh working directory with its own
// minerals.dat, the application object with its main dialog, scripted message
// boxes, and helpers that drive the controls by their ids with mouse and key
// events.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include "files/mineral_file.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "platform/dialog.h"
#include "platform/file_window.h"
#include "platform/message_box.h"
#include "platform/system_text.h"
#include "resources/main_dialog_ids.h"
#include "tests/files/temp_dir.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_test.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"
#include "ui/mineral_editor.h"
#include "ui/program_records.h"

namespace lemvo::testing {

namespace ids = main_dialog_ids;

// Six records: slot 1 (Chlorite, 14.2) and slot 5 (Illite, 10.0) are the defaults.
inline constexpr std::string_view kSixRecords =
    "Chlorite\r\n14.2\r\nKaolinite\r\n7.15\r\nSmectite\r\n16.9\r\n"
    "Vermiculite\r\n14.4\r\nIllite\r\n10.0\r\nTalc\r\n9.35\r\n";

// The label texts for D1 = 14.2, D2 = 10.
inline const std::vector<std::string> kQTexts142And10 = {"0.296", "0.409", "0.113", "0.184",
                                                         "0.479", "0.226", "0.071", "0.367"};
inline const std::vector<std::string> kRanks142And10 = {"005", "002", "008", "001",
                                                        "006", "004", "003", "007"};
inline const std::vector<std::string> kAllCoinciding = {"0.001", "0.001", "0.001", "0.001",
                                                        "0.001", "0.001", "0.001", "0.001"};
inline const std::vector<std::string> kOrdersInTurn = {"001", "002", "003", "004",
                                                       "005", "006", "007", "008"};

// Runs the test in a fresh directory, as the program's current directory, and
// starts the program-wide state as a program start does (the window tests'
// fixture); the program it started ends with the test.
class ProgramFixture : public WindowTest {
  protected:
    void TearDown() override {
        app_.reset();
        FlushDeletions();
        WindowTest::TearDown();
    }

    // Activation reaches the windows through the window system's event queue.
    static bool WaitUntilActive(QWidget* window) {
        for (int turn = 0; turn < 100 && QApplication::activeWindow() != window; ++turn) {
            QTest::qWait(5);
        }
        return QApplication::activeWindow() == window;
    }

    static void FlushDeletions() { ProcessPendingDeletes(); }

    void WriteMinerals(std::string_view bytes) const { dir_.Write(kMineralFileName, bytes); }
    std::string MineralBytes() const { return ReadBytes(dir_.File(kMineralFileName)); }

    // The program's start: the application object makes and shows the main dialog.
    TMainDialog& Start() {
        app_ = std::make_unique<TMainApp>("Lemvo");
        app_->InitInstance();
        EXPECT_EQ(app_->Status, 0);
        auto* dialog = dynamic_cast<TMainDialog*>(app_->MainWindow);
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(WaitUntilActive(dialog->Widget()));
        return *dialog;
    }

    TMainDialog* Dialog() const {
        return app_ != nullptr ? dynamic_cast<TMainDialog*>(app_->MainWindow) : nullptr;
    }

    // --- the user's actions ---

    // Each action is a user's, with mouse and key events (platform/user_actions.h).

    static void Click(TDialog& dialog, int id) { EXPECT_TRUE(ClickButton(dialog, id)) << id; }

    // Focuses the control as a click into it would.
    static void FocusOn(TDialog& dialog, int id) { EXPECT_TRUE(FocusControl(dialog, id)) << id; }

    // Opens a drop-down list with a click and closes it again with Escape.
    static void ClickIntoList(TDialog& dialog, int id) {
        EXPECT_TRUE(DropDownAndClose(dialog, id)) << id;
    }

    // A key pressed with the focus on control `id`.
    static void PressKeyOn(TDialog& dialog, int id, Qt::Key key,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        EXPECT_TRUE(FocusControl(dialog, id)) << id;
        lemvo::PressKey(dialog.Control(id), key, modifiers);
    }

    // Selects the whole text of an edit and deletes it, by keys.
    static void ClearEdit(TDialog& dialog, int id) { EXPECT_TRUE(ClearText(dialog, id)) << id; }

    // Types one character after the other at the end of the edit's text.
    static void Type(TDialog& dialog, int id, std::string_view text) {
        EXPECT_TRUE(TypeText(dialog, id, text)) << id;
    }

    static void Retype(TDialog& dialog, int id, std::string_view text) {
        ClearEdit(dialog, id);
        Type(dialog, id, text);
    }

    // Picks item `index` of a drop-down list: opens it, clicks the item.
    static void Pick(TDialog& dialog, int id, int index) {
        EXPECT_TRUE(PickItem(dialog, id, index)) << id << " item " << index;
    }

    static std::string Text(const TDialog& dialog, int id) {
        return dialog.GetDlgItemText(id, 256);
    }

    static std::vector<std::string> QTexts(const TDialog& dialog) {
        std::vector<std::string> texts;
        for (int order = 1; order <= 8; ++order) {
            texts.push_back(Text(dialog, ids::QLabel(order)));
        }
        return texts;
    }

    static std::vector<std::string> RankTexts(const TDialog& dialog) {
        std::vector<std::string> texts;
        for (int rank = 1; rank <= 8; ++rank) {
            texts.push_back(Text(dialog, ids::RankLabel(rank)));
        }
        return texts;
    }

    static std::vector<std::string> Items(const TDialog& dialog, int id) {
        std::vector<std::string> items;
        for (int i = 0; i < dialog.GetCount(id); ++i) {
            items.push_back(dialog.GetText(id, i));
        }
        return items;
    }

    // --- the editor windows ---

    static std::vector<TMineralEditor*> Editors(const TMainDialog& dialog) {
        std::vector<TMineralEditor*> editors;
        for (TWindow* child : dialog.Children()) {
            if (auto* editor = dynamic_cast<TMineralEditor*>(child)) {
                if (editor->Widget() != nullptr) {
                    editors.push_back(editor);
                }
            }
        }
        return editors;
    }

    // Opens an editor window with "Edit..." and returns it.
    TMineralEditor* OpenEditor(TMainDialog& dialog) {
        const std::size_t before = Editors(dialog).size();
        Click(dialog, ids::kEditButton);
        const std::vector<TMineralEditor*> editors = Editors(dialog);
        EXPECT_EQ(editors.size(), before + 1);
        return editors.empty() ? nullptr : editors.back();
    }

    static QAction* MenuCommand(TFileWindow& window, const QString& menuText,
                                const QString& itemText) {
        const auto bars = window.Widget()->findChildren<QMenuBar*>();
        for (QMenuBar* bar : bars) {
            for (QAction* menuAction : bar->actions()) {
                if (menuAction->text() != menuText || menuAction->menu() == nullptr) {
                    continue;
                }
                for (QAction* item : menuAction->menu()->actions()) {
                    if (item->text() == itemText) {
                        return item;
                    }
                }
            }
        }
        return nullptr;
    }

    // The editor's only command, "Save and Quit", as a user picks it.
    static void SaveAndQuit(TFileWindow& window) {
        QAction* command = MenuCommand(window, "After editing click here ...", "Save and Quit");
        ASSERT_NE(command, nullptr);
        command->trigger();
    }

    static void TypeInEditor(TFileWindow& window, std::string_view text) {
        QPlainTextEdit* edit = window.Editor();
        edit->setFocus(Qt::OtherFocusReason);
        for (const QChar ch : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
            if (ch == u'\n') {
                lemvo::PressKey(edit, Qt::Key_Return);
            } else {
                QTest::keyClicks(edit, QString(ch));
            }
        }
    }

    static QString EditorText(const TFileWindow& window) { return window.Editor()->toPlainText(); }

    static std::string Caption(const TWindow& window) {
        return ToSystemText(window.Widget()->windowTitle());
    }

    std::unique_ptr<TMainApp> app_;
};

}  // namespace lemvo::testing
