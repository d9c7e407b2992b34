// The application shell: the main dialog as main window, the message loop until
// it is closed, the exit status, and the status of a main window that cannot be
// made.
#include "main_window_fixture.h"

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "platform/program_environment.h"
#include "platform/program_resources.h"
#include "tests/support/scripted_environment.h"

namespace lemvo::testing {
namespace {

class MainAppTest : public ProgramFixture {
  protected:
    // Runs the application; `whileRunning` is called once the loop runs.
    static int RunWith(TMainApp& app, std::function<void(TMainApp&)> whileRunning) {
        QTimer::singleShot(0, [&app, whileRunning] { whileRunning(app); });
        return app.Run();
    }
};

TEST_F(MainAppTest, ExitEndsTheRunWithStatusZero) {
    WriteMinerals(kSixRecords);
    TMainApp app("Lemvo");
    std::string caption;
    int items = 0;

    const int status = RunWith(app, [&](TMainApp& running) {
        auto* dialog = dynamic_cast<TMainDialog*>(running.MainWindow);
        ASSERT_NE(dialog, nullptr);
        caption = Caption(*dialog);
        items = dialog->GetCount(ids::kMainComponentList);
        Click(*dialog, ids::kExitButton);
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(app.Status, 0);
    EXPECT_EQ(app.Name, "Lemvo");
    EXPECT_EQ(caption, "Lemvo V.1.0   Release 2");
    EXPECT_EQ(items, 6);
    EXPECT_EQ(app.MainWindow, nullptr);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MainAppTest, TheMainDialogsCloseBoxEndsTheRunWithStatusZero) {
    WriteMinerals(kSixRecords);
    TMainApp app("Lemvo");

    const int status = RunWith(app, [](TMainApp& running) { CloseFromFrame(*running.MainWindow); });

    EXPECT_EQ(status, 0);
}

TEST_F(MainAppTest, ARefusedCloseKeepsTheLoopRunning) {
    WriteMinerals(kSixRecords);
    TMainApp app("Lemvo");
    int closeAttempts = 0;
    bool runningAfterCancel = false;
    boxes_.answers = {IDCANCEL, IDNO};

    const int status = RunWith(app, [&](TMainApp& running) {
        auto* dialog = dynamic_cast<TMainDialog*>(running.MainWindow);
        ASSERT_NE(dialog, nullptr);
        dialog->OpenMineralEditor();
        TFileWindow* editor = dynamic_cast<TFileWindow*>(dialog->Children().back());
        ASSERT_NE(editor, nullptr);
        TypeInEditor(*editor, "x");
        Click(*dialog, ids::kExitButton);
        ++closeAttempts;
        // Still running: try again from the next turn of the loop.
        QTimer::singleShot(0, [&, dialog] {
            runningAfterCancel = running.MainWindow == dialog && dialog->Widget() != nullptr;
            Click(*dialog, ids::kExitButton);
            ++closeAttempts;
        });
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(closeAttempts, 2);
    EXPECT_TRUE(runningAfterCancel);
    EXPECT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(MineralBytes(), kSixRecords);
}

TEST_F(MainAppTest, AMissingMainDialogTemplateEndsWithStatusMinusThree) {
    // The program's resources without "DIALOG_1".
    ResourceScript resources = ProgramResources();
    std::erase_if(resources.dialogs, [](const DialogTemplate& dialog) {
        return QString::fromStdString(dialog.name).compare("DIALOG_1", Qt::CaseInsensitive) == 0;
    });
    ReplaceProgramResources(&resources);
    TMainApp app("Lemvo");

    const int status = app.Run();
    ReplaceProgramResources(nullptr);

    EXPECT_EQ(status, -3);
    EXPECT_EQ(app.Status, -3);
    // The framework's own error box.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown.front().caption, "Lemvo");
}

TEST_F(MainAppTest, TheProgramsWindowsCarryItsIcon) {
    TMainApp app("Lemvo");

    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// The program starts without the pattern readers' libraries, nor anything they
// alone would bring: it reads patterns through their module, loaded on first
// use (ui/pattern_loader.cpp), and its checksums come from a library the
// toolkit loads anyway.
TEST(ProgramStartTest, StartsWithoutThePatternLibraries) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(LEMVO_PROGRAM_PATH)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    ASSERT_EQ(ldd.exitCode(), 0);
    const std::string libraries = ldd.readAllStandardOutput().toStdString();
    EXPECT_NE(libraries.find("libQt6Widgets"), std::string::npos) << libraries;
    for (const char* library : {"libxy", "libzip", "libbz2", "libcrypto"}) {
        EXPECT_EQ(libraries.find(library), std::string::npos) << library << " in\n" << libraries;
    }
}

// Nor does it start with the toolkit's SVG library: its icon is drawn, and
// SVG pictures written, by the SVG module, loaded on first use
// (platform/svg_module.h).
TEST(ProgramStartTest, StartsWithoutTheSvgLibrary) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(LEMVO_PROGRAM_PATH)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    ASSERT_EQ(ldd.exitCode(), 0);
    const std::string libraries = ldd.readAllStandardOutput().toStdString();
    EXPECT_NE(libraries.find("libQt6Gui"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt6Svg"), std::string::npos) << libraries;
}

// Started where no display can be reached, the program says so in one line
// and ends with status 1, instead of the toolkit's abort.
TEST(ProgramStartTest, WithoutADisplayTheProgramSaysSoAndEnds) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(QStringLiteral(LEMVO_PROGRAM_PATH), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString error = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(error.startsWith(QStringLiteral("lemvo: there is no display")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("lemvo-cli")));
}

// A display that is named but cannot be used gets the program's own line,
// naming it, and status 1: no abort, no advice to reinstall.
TEST(ProgramStartTest, ADisplayThatCannotBeOpenedIsNamedInOneLine) {
    struct Row {
        std::vector<std::pair<const char*, const char*>> environment;
        const char* named;
    };
    const Row rows[] = {
        {{{"DISPLAY", ":99"}}, "\":99\" (DISPLAY)"},
        {{{"WAYLAND_DISPLAY", "lemvo-none-0"}}, "\"lemvo-none-0\" (WAYLAND_DISPLAY)"},
        {{{"WAYLAND_DISPLAY", "lemvo-none-0"}, {"DISPLAY", ":98"}},
         "\"lemvo-none-0\" (WAYLAND_DISPLAY) or the display \":98\" (DISPLAY)"},
        {{{"QT_QPA_PLATFORM", "nosuch"}, {"DISPLAY", ":99"}}, "\"nosuch\" that QT_QPA_PLATFORM"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.named);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        for (const auto& [name, value] : row.environment) {
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QDir::tempPath());
        program.start(QStringLiteral(LEMVO_PROGRAM_PATH), {});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        const std::string error = program.readAllStandardError().toStdString();
        EXPECT_EQ(error.rfind("lemvo: cannot open ", 0), 0U) << error;
        EXPECT_NE(error.find(row.named), std::string::npos) << error;
        EXPECT_NE(error.find("lemvo-cli"), std::string::npos) << error;
        // One line, and nothing of the toolkit's own.
        EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    }
}

}  // namespace
}  // namespace lemvo::testing
