// The program's start: its command line (`lemvo --help`, `--version`, `lemvo
// FILE…`), the first start in an empty working directory, and a missing
// mineral list, run as a user starts the program.
#include "ui/program_start.h"
#include "tests/ui/pattern_window_wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "resources/analysis_dialog_ids.h"
#include "tests/files/ordinary_user.h"
#include "ui/analysis_dialog.h"
#include "ui/pattern_window.h"

namespace lemvo::testing {
namespace {

// Checks the program's start at several depths. The argument and session tests call the parsing
// functions directly, and one test runs the built program as a child process without a display.
// The folder tests prepare temporary directories and compare the note's full message. The last
// fixture drives the real main dialog: a test stores a start plan and queues answers and a modal
// script first, because the script runs while the application's event loop is being turned. kData,
// the source tree's sample folder, supplies the files copied, named in messages and opened as
// patterns.
const std::string kData = std::string(LEMVO_SOURCE_DIR) + "/data";

TEST(ProgramArguments, EachCommandLineGetsItsAction) {
    using Action = StartRequest::Action;
    // A row gives the arguments after the program name and everything the request must then hold,
    // so files gathered before a refusal are checked too.
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::vector<std::string> files;
        std::string error;
    };
    // The rows fix where parsing stops. "a.xy -h" still reports a.xy, while "--version a.xy"
    // reports no file, since the option ends the reading at once. After "--" a leading dash is
    // part of a name, and a lone "-" is a name as well. A session beside a pattern is refused, yet
    // both names stay in the request.
    const Case cases[] = {
        {{}, Action::kRun, {}, ""},
        {{"a.xy", "b.raw"}, Action::kRun, {"a.xy", "b.raw"}, ""},
        {{"--help"}, Action::kHelp, {}, ""},
        {{"a.xy", "-h"}, Action::kHelp, {"a.xy"}, ""},
        {{"--version", "a.xy"}, Action::kVersion, {}, ""},
        {{"--", "-odd.xy"}, Action::kRun, {"-odd.xy"}, ""},
        {{"-"}, Action::kRun, {"-"}, ""},
        {{"--geometry", "1x1"},
         Action::kRefuse,
         {},
         "unknown option '--geometry' (lemvo --help lists them)"},
        {{"S.lemvo"}, Action::kRun, {"S.lemvo"}, ""},
        {{"S.lemvo", "a.xy"},
         Action::kRefuse,
         {"S.lemvo", "a.xy"},
         "a session opens alone: give one .lemvo file, or pattern files"},
    };
    for (const Case& c : cases) {
        const StartRequest request = ParseStartArguments(c.arguments);
        EXPECT_EQ(request.action, c.action) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(request.files, c.files) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(request.error, c.error);
    }
}

TEST(ProgramArguments, HelpVersionAndFaultsAnswerWithoutAWindow) {
    struct Case {
        QStringList arguments;
        int status;
        std::string out;  // the start of standard output
        std::string err;  // the whole of standard error
    };
    // The exit status tells the kinds of answer apart: 0 for help and version, 2 for a command
    // line that is not understood, 1 for a file that cannot be opened. Standard error is compared
    // whole, so a stray warning from the toolkit would fail even the help row.
    const Case cases[] = {
        {{"--help"}, 0, StartUsageText(), ""},
        {{"--version"}, 0, StartVersionText(), ""},
        {{"--bogus"}, 2, "", "lemvo: unknown option '--bogus' (lemvo --help lists them)\n"},
        {{"nothere.xy"}, 1, "", "lemvo: cannot open 'nothere.xy': No such file or directory\n"},
        {{"."}, 1, "", "lemvo: cannot open '.': it is not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // No display at all: an answer that needs none must still come.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too, because a value inherited from the test run, such as
        // offscreen, would let Qt start without a display and hide a window made too early.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        // The relative names of the rows are looked up here: "." is then a directory that surely
        // exists, and nothere.xy must not exist in it.
        program.setWorkingDirectory(QDir::tempPath());
        program.start(QStringLiteral(LEMVO_PROGRAM_PATH), c.arguments);
        // The wait is bounded at 30 seconds, so a program that opened a window and stayed in its
        // event loop fails here instead of stopping the whole run.
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.status);
        EXPECT_EQ(program.readAllStandardOutput().toStdString(), c.out);
        EXPECT_EQ(program.readAllStandardError().toStdString(), c.err);
    }
    // The --version row compares the program with StartVersionText itself; this line ties that
    // text to the version the build defines.
    EXPECT_EQ(StartVersionText(), std::string("lemvo ") + LEMVO_VERSION + "\n");
}

// The desktop entry opens every type the package's MIME file defines for
// Lemvo's own and the pattern files, and each pattern type's globs are
// extensions the pattern reader takes.
// A session is told by its extension or by its first bytes; what is no
// regular file is none, and is not waited for (a FIFO dropped on a window
// would hang the program; the test's time limit fails it otherwise).
TEST(ProgramArguments, SessionsAreToldByNameOrByTheirFirstBytes) {
    const TempDir dir;
    dir.Write("kept.json", "{\n  \"format\": \"lemvo-session\",\n  \"version\": 1\n}\n");
    dir.Write("scan.xy", "10 100\n");
    // Opening a FIFO for reading blocks until a writer comes, and none ever does here, so the test
    // returns only if the file's kind is checked before it is opened.
    ASSERT_EQ(::mkfifo(dir.File("fifo.xy").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.xy"));
    const struct {
        std::string name;
        // unsaved.lemvo is never written, so its extension alone must decide. kept.json has a
        // foreign extension and is told by its content. The remaining rows are an ordinary
        // pattern, the FIFO, a directory and a missing file, and none of them is a session.
        bool session;
    } rows[] = {
        {"unsaved.lemvo", true}, {"kept.json", true},  {"scan.xy", false},
        {"fifo.xy", false},      {"folder.xy", false}, {"none.xy", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IsSessionFile(dir.File(row.name)), row.session) << row.name;
    }
}

// Collects the type names and globs of the MIME file and the MimeType list of the desktop entry as
// sets, so the order in which either file lists them does not matter. A type added to one file
// alone fails the comparison.
TEST(DesktopEntry, DeclaresTheTypesOfTheMimeFile) {
    QFile xml(QString::fromStdString(std::string(LEMVO_SOURCE_DIR) + "/resources/lemvo-mime.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&xml);
    std::set<std::string> types;
    std::set<std::string> globs;
    // atEnd() also turns true on malformed XML, which ends the loop with half-filled sets;
    // hasError() is therefore asked before they are used.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            if (reader.name() == QLatin1String("mime-type")) {
                types.insert(
                    reader.attributes().value(QLatin1String("type")).toString().toStdString());
            } else if (reader.name() == QLatin1String("glob")) {
                globs.insert(
                    reader.attributes().value(QLatin1String("pattern")).toString().toStdString());
            }
        }
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    const std::string desktop =
        ReadBytes(std::string(LEMVO_SOURCE_DIR) + "/resources/lemvo.desktop");
    // The leading newline makes the key match only at the start of a line. The searched text is 10
    // characters long, newline included, which is the 10 added to reach the first type. The end is
    // sought from at + 1, since at itself is a newline.
    const std::size_t at = desktop.find("\nMimeType=");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = desktop.find('\n', at + 1);
    std::set<std::string> declared;
    std::string list = desktop.substr(at + 10, end - at - 10);
    // For "a;b;" the loop takes "a" at 0, "b" at 2, then from is 4, the size, and it stops, so the
    // closing semicolon adds no empty type. Without a closing semicolon find gives npos, substr
    // cuts at the end of the list, and from is set to the size.
    for (std::size_t from = 0; from < list.size();) {
        const std::size_t semicolon = list.find(';', from);
        declared.insert(list.substr(from, semicolon - from));
        from = semicolon == std::string::npos ? list.size() : semicolon + 1;
    }
    // The peak set type names the files; the analysis window, not a start,
    // opens them.
    types.erase("application/x-lemvo-peak-set");
    EXPECT_EQ(declared, types);
    // The globs are not filtered as the types were, so those of the type erased above are still
    // expected here.
    EXPECT_EQ(globs, (std::set<std::string>{"*.lemvo", "*.pks", "*.xrdml", "*.raw", "*.uxd", "*.rd",
                                            "*.sd", "*.udf", "*.cpi", "*.xy"}));
    // With the C++ escapes resolved, the entry holds a shell command with a quoted $@, followed by
    // the word lemvo and %F. The quotes keep a path with spaces one argument, and the extra word
    // fills $0, so that the first file is not lost to it.
    EXPECT_NE(desktop.find("exec lemvo \\\\\"\\\\$@\\\\\"\" lemvo %F\n"), std::string::npos);
}

// GoogleTest builds a new fixture for each test, so each one starts with its own empty folder.
class WorkingDirectoryTest : public ::testing::Test {
  protected:
    TempDir dir_;
};

TEST_F(WorkingDirectoryTest, AnEmptyFolderGetsTheSampleFilesOnce) {
    // The folders are candidates in order: /nowhere has no samples, so the search must go on to
    // kData.
    const WorkingDirectoryNote first = PrepareWorkingDirectory(dir_.path(), {"/nowhere", kData});
    EXPECT_EQ(first.copied, (std::vector<std::string>{"minerals.dat", "standard.pks"}));
    EXPECT_EQ(ReadBytes(dir_.File("minerals.dat")), ReadBytes(kData + "/minerals.dat"));
    EXPECT_EQ(ReadBytes(dir_.File("standard.pks")), ReadBytes(kData + "/standard.pks"));
    EXPECT_EQ(WorkingDirectoryMessage(first),
              "Lemvo works on the files of the folder " + dir_.path().string() +
                  ", which was empty. It copied the sample \"minerals.dat\" and \"standard.pks\" "
                  "there so that the mineral lists and the analysis have something to start "
                  "with; they are yours to change.");
    // The next start finds them and says nothing.
    const WorkingDirectoryNote second = PrepareWorkingDirectory(dir_.path(), {kData});
    EXPECT_TRUE(second.copied.empty());
    EXPECT_EQ(WorkingDirectoryMessage(second), "");
}

TEST_F(WorkingDirectoryTest, AFolderWithFilesIsLeftAloneAndAMissingListIsTold) {
    // One visible pattern file and one empty hidden file are enough for the folder to count as in
    // use, and nothing may be copied into it.
    dir_.Write("S12_EG.xy", "1 10\n");
    dir_.Write(".hidden", "");
    const WorkingDirectoryNote note = PrepareWorkingDirectory(dir_.path(), {kData});
    EXPECT_TRUE(note.copied.empty());
    EXPECT_FALSE(std::filesystem::exists(dir_.File("minerals.dat")));
    EXPECT_EQ(WorkingDirectoryMessage(note),
              "There is no mineral list \"minerals.dat\" in " + dir_.path().string() +
                  ", so both component lists stay empty. A sample mineral list is " + kData +
                  "/minerals.dat: copy it there, or make one with Edit...");
    // With no sample to be found, the message must not name one, and only the advice to make a
    // list remains.
    const WorkingDirectoryNote nowhere = PrepareWorkingDirectory(dir_.path(), {"/nowhere"});
    EXPECT_EQ(WorkingDirectoryMessage(nowhere),
              "There is no mineral list \"minerals.dat\" in " + dir_.path().string() +
                  ", so both component lists stay empty. Make one with Edit...");
}

TEST_F(WorkingDirectoryTest, AFolderTheUserMayNotWriteIsToldWhy) {
    // Permission bits do not stop root from writing, so the refusal can only be seen as an
    // ordinary user; without one the test is skipped.
    const std::optional<OrdinaryUser> user = FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << NoOrdinaryUserMessage();
    }
    const std::filesystem::path locked = dir_.path() / "locked";
    std::filesystem::create_directory(locked);
    // Ownership passes before RunAs, because the user must be able to reach the folder and only
    // its owner, or root, may change its permissions.
    GiveTreeTo(dir_.path(), *user);
    const std::string message = RunAs(*user, [&] {
        // Read and execute without write let the user list the folder and find it empty, so the
        // copy is tried and fails with EACCES, the reason expected in the message.
        std::filesystem::permissions(
            locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        return WorkingDirectoryMessage(PrepareWorkingDirectory(locked, {kData}));
    });
    EXPECT_EQ(message, "There is no mineral list \"minerals.dat\" in " + locked.string() +
                           ", so both component lists stay empty. The sample files could not be "
                           "copied there: cannot create a file in '" +
                           locked.string() + "': " + std::strerror(EACCES) +
                           ". A sample mineral list is " + kData +
                           "/minerals.dat: copy it there, or make one with Edit...");
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

class StartPlanTest : public ProgramFixture {
  protected:
    // Autosaves go to a folder under the test's own directory, so a test neither finds nor
    // overwrites work kept elsewhere. The base class is set up first.
    void SetUp() override {
        ProgramFixture::SetUp();
        TPatternWindow::SetAutosaveFolder(dir_.File("data"));
    }
    // Undoes SetUp in reverse: pending deletions are carried out before the base class takes its
    // own state down.
    void TearDown() override {
        TPatternWindow::SetAutosaveFolder("");
        FlushDeletions();
        ProgramFixture::TearDown();
    }
};

// The plan main makes: the note is shown once the main dialog is up, then the
// pattern of the command line opens in the pattern window.
TEST_F(StartPlanTest, TheNoteIsShownAndThePatternOpens) {
    WriteMinerals(kSixRecords);
    gDSpacingPair.D1 = 17.0f;
    // The plan holds the files to open, the note to show and the autosave to offer; the empty last
    // field means that nothing is offered.
    SetStartPlan({{kData + "/illite_smectite.xy"}, "the note", ""});
    boxes_.answers = {IDOK, IDNO};  // the note; closing discards the fits
    std::string opened;
    bool ran = false;
    // Pushed before the application starts, as the dialog runs modally. An ASSERT in the lambda
    // leaves only the lambda, so ran is set first and the results are carried out by reference and
    // checked afterwards.
    PushModalScript([&](TDialog& dialog) {
        ran = true;
        auto* analysis = dynamic_cast<TAnalysisDialog*>(&dialog);
        ASSERT_NE(analysis, nullptr);
        // The pattern window opens only after the dialog is up, so the script turns the event loop
        // for up to 200 waits of 5 ms, about a second.
        for (int turn = 0; turn < 200 && analysis->PatternWindow() == nullptr; ++turn) {
            QTest::qWait(5);
        }
        ASSERT_NE(analysis->PatternWindow(), nullptr);
        ASSERT_TRUE(Settled(analysis->PatternWindow()));
        opened = analysis->PatternWindow()->CurrentPattern().file;
        ClickButton(dialog, analysis_dialog_ids::kCloseButton);
    });
    // The program's start: the plan runs as soon as the loop does.
    TMainApp app("Lemvo");
    app.InitInstance();
    ASSERT_EQ(app.Status, 0);
    // qWait processes events while it waits. Nothing else here runs the loop, so a plain sleep
    // would never let the plan start.
    for (int turn = 0; turn < 200 && !ran; ++turn) {
        QTest::qWait(5);
    }
    EXPECT_TRUE(ran);
    // Exactly two boxes: the note and the question at closing. A failed opening that reported
    // itself would make a third.
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].text, "the note");
    EXPECT_EQ(boxes_.shown[0].caption, "Lemvo");
    EXPECT_EQ(opened, kData + "/illite_smectite.xy");
    // The plan was taken when it ran, so a later start in the same process cannot run it again.
    EXPECT_FALSE(TakeStartPlan());
}

// Work a crash left unsaved: the pattern window keeps it in the autosave
// session after each fit, a normal end removes it, and the next start offers
// to restore it.
TEST_F(StartPlanTest, WorkACrashLeftIsOfferedAtTheNextStart) {
    WriteMinerals(kSixRecords);
    const std::string autosave = TPatternWindow::AutosavePath();
    ASSERT_FALSE(autosave.empty());
    std::filesystem::remove(autosave);
    gDSpacingPair.D1 = 17.0f;
    gDSpacingPair.D2 = 10.0f;
    std::string written;
    bool removed = false;
    {
        // The window lives in a block of its own, so that its destructor has run before the
        // autosave is looked for below.
        TPatternWindow window(nullptr);
        ASSERT_TRUE(window.OpenPattern(kData + "/illite_smectite.xy"));
        ASSERT_TRUE(Settled(&window));
        ASSERT_TRUE(window.HasUnsavedWork());
        written = ReadBytes(autosave);
        window.MoveStart(3, 16.3);  // a fit: kept again
        ASSERT_TRUE(Settled(&window));
        // Different bytes show that the second fit rewrote the file, not merely that the first
        // autosave is still there.
        EXPECT_NE(ReadBytes(autosave), written);
        written = ReadBytes(autosave);
        // What a crash would leave: the file as it stands now.
        std::filesystem::copy_file(autosave, dir_.File("left.lemvo"));
    }
    removed = !std::filesystem::exists(autosave);
    EXPECT_TRUE(removed) << "a window that goes normally leaves nothing to restore";
    EXPECT_NE(written.find("\"format\": \"lemvo-session\""), std::string::npos);
    // Put back only after the window is gone, since its normal end removes the file. copy_file
    // without options also fails if the target exists.
    std::filesystem::copy_file(dir_.File("left.lemvo"), autosave);

    // No file and no note: the question about the autosave must be the first box shown.
    SetStartPlan({{}, "", autosave});
    boxes_.answers = {IDYES, IDNO};  // restore; then close without saving
    bool ran = false;
    bool restored = false;
    bool unsaved = false;
    PushModalScript([&](TDialog& dialog) {
        ran = true;
        auto* analysis = dynamic_cast<TAnalysisDialog*>(&dialog);
        ASSERT_NE(analysis, nullptr);
        for (int turn = 0; turn < 200 && analysis->PatternWindow() == nullptr; ++turn) {
            QTest::qWait(5);
        }
        ASSERT_NE(analysis->PatternWindow(), nullptr);
        ASSERT_TRUE(Settled(analysis->PatternWindow()));
        restored =
            analysis->PatternWindow()->CurrentPattern().file == kData + "/illite_smectite.xy";
        // Restored work still counts as unsaved and has no session path, so the autosave file is
        // not taken for a session the user saved.
        unsaved = analysis->PatternWindow()->HasUnsavedWork() &&
                  analysis->PatternWindow()->SessionPath().empty();
        ClickButton(dialog, analysis_dialog_ids::kCloseButton);
    });
    TMainApp app("Lemvo");
    app.InitInstance();
    for (int turn = 0; turn < 200 && !ran; ++turn) {
        QTest::qWait(5);
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(unsaved);
    ASSERT_GE(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text,
              "Lemvo did not close normally last time, and the pattern window held work that was "
              "not saved in a session. Restore it?");
    std::filesystem::remove(autosave);
}

}  // namespace
}  // namespace lemvo::testing
