// The mineral list editor window opened from the main dialog: loading, the
// close check with its three answers, saving byte for byte, the read and write
// messages, the size limit, untitled windows, and the reload of the main
// dialog when an editor window goes.
#include "main_window_fixture.h"
#include "tests/files/ordinary_user.h"
#include "tests/support/scripted_environment.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QTextCursor>
#include <optional>

namespace lemvo::testing {
namespace {

// The flags are compared for equality, so a box with the right buttons but another icon fails the
// test.
constexpr UINT kQuestion = MB_YESNOCANCEL | MB_ICONQUESTION;
constexpr UINT kExclamation = MB_OK | MB_ICONEXCLAMATION;
// The tests compare whole message texts, so the two spaces before "Save?" and the quotes around
// the name have to match exactly.
const std::string kChangedQuestion = "File \"minerals.dat\" has changed.  Save?";
const std::string kReadMessage = "Unable to read file \"minerals.dat\" from disk";
const std::string kWriteMessage = "Unable to write file \"minerals.dat\" to disk";
// This question comes second, after a Yes to kChangedQuestion, and offers only Yes and No. That is
// why the tests compare it with MB_YESNO | MB_ICONEXCLAMATION and not with kQuestion.
const std::string kChangedOnDiskQuestion =
    "File \"minerals.dat\" has changed on disk since this window read or saved it.  Replace it?";

// Drives one or more editor windows over the working directory's minerals.dat. The Start...
// helpers bring the program to the point where an editor holds unsaved text. A test then fills
// boxes_.answers, closes the window and compares boxes_.shown, the file's bytes and the windows
// left. FlushDeletions follows a close, because windows may be deleted later than the call that
// closes them.
class MineralEditorTest : public ProgramFixture {
  protected:
    // The user leaves the defaults: picks another record in both lists.
    static void MoveAwayFromTheDefaults(TMainDialog& dialog) {
        // List indexes count from zero: item 2 of the six records is Smectite (16.9) and item 1 is
        // Kaolinite, while the defaults sit at 0 and 4. Both lists therefore differ from their
        // defaults afterwards, and a later reload shows as a return to them.
        Pick(dialog, ids::kMainComponentList, 2);
        Pick(dialog, ids::kSecondComponentList, 1);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(Text(dialog, ids::kD1Edit), "16.9");
    }

    // True when both lists stand where a load of the six records puts them, Chlorite at index 0
    // and Illite at index 4. After MoveAwayFromTheDefaults this tells whether the dialog has
    // reloaded.
    static bool AtTheDefaults(const TMainDialog& dialog) {
        return dialog.GetCurSel(ids::kMainComponentList) == 0 &&
               dialog.GetCurSel(ids::kSecondComponentList) == 4;
    }

    // Appends a record at the end of the editor's text, by keys.
    static void AppendRecord(TFileWindow& editor, std::string_view text) {
        // A newly loaded editor has its caret at position 0, so without this move the record would
        // go in front of the list. The helper adds no line break of its own: kSixRecords ends with
        // one, but after a text without a final line end the record must begin with "\n".
        QPlainTextEdit* edit = editor.Editor();
        edit->moveCursor(QTextCursor::End);
        TypeInEditor(editor, text);
    }

    // Neither member owns its object. The dialog belongs to the program held in app_, so do not
    // use either member after app_.reset().
    struct Editing {
        TMainDialog& dialog;
        TMineralEditor* editor;
    };

    // The program on the six records, with one editor window whose text has
    // gained the record "Rectorite", "24.5" (not saved yet).
    Editing StartEditing() {
        // The file has to be there before Start, so that the main dialog's lists and the editor
        // both begin with the six records.
        WriteMinerals(kSixRecords);
        TMainDialog& dialog = Start();
        TMineralEditor* editor = OpenEditor(dialog);
        AppendRecord(*editor, "Rectorite\n24.5");
        return {dialog, editor};
    }

    // An untitled editor window holding a typed record: it found no mineral
    // list to read, and another program has made an empty one since.
    Editing StartUntitledEditing() {
        // With no file, OpenEditor shows the read message. It stays in boxes_.shown as entry 0, so
        // the tests that use this helper find their first question at index 1.
        std::filesystem::remove(dir_.File(kMineralFileName));
        TMainDialog& dialog = Start();
        TMineralEditor* editor = OpenEditor(dialog);
        // This must come after OpenEditor: an empty file that exists beforehand would open under
        // its own name and not as "(Untitled)". Made now, it gives Save As something to replace
        // and MineralBytes something to read.
        WriteMinerals("");
        TypeInEditor(*editor, "Talc\n9.35");
        return {dialog, editor};
    }

    // Compares one recorded box field by field, where `index` counts from the first box since
    // boxes_.shown was last cleared. The bounds check ends only this helper, so tests that depend
    // on the number of boxes assert the size themselves.
    void ExpectShown(std::size_t index, const std::string& text, const std::string& caption,
                     UINT type) const {
        ASSERT_LT(index, boxes_.shown.size());
        EXPECT_EQ(boxes_.shown[index].text, text);
        EXPECT_EQ(boxes_.shown[index].caption, caption);
        EXPECT_EQ(boxes_.shown[index].type, type);
    }

    static std::string FileOfSize(std::size_t size) {
        std::string bytes;
        while (bytes.size() + 12 <= size) {
            bytes += "Illite\r\n10.\r\n";
        }
        bytes.append(size - bytes.size(), 'x');
        return bytes;
    }
};

// Checks the text in two forms: EditorText has the "\n" line ends of the Qt control, while
// TextBytes gives back the CR LF ends of the file. Only the second can be compared with
// kSixRecords directly.
TEST_F(MineralEditorTest, OpensOnTheMineralListWithItsMenu) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    TMineralEditor* editor = OpenEditor(dialog);
    ASSERT_NE(editor, nullptr);

    EXPECT_EQ(Caption(*editor), "minerals.dat");
    EXPECT_EQ(editor->FileName(), "minerals.dat");
    EXPECT_EQ(editor->Parent, &dialog);
    EXPECT_EQ(EditorText(*editor).toStdString(),
              "Chlorite\n14.2\nKaolinite\n7.15\nSmectite\n16.9\nVermiculite\n14.4\nIllite\n10.0"
              "\nTalc\n9.35\n");
    EXPECT_EQ(editor->TextBytes(), kSixRecords);
    EXPECT_FALSE(editor->IsChanged());
    EXPECT_EQ(editor->Editor()->textCursor().position(), 0);
    EXPECT_EQ(editor->Editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(boxes_.shown.empty());

    QWidget* window = editor->Widget();
    EXPECT_TRUE(window->isWindow());
    // In Qt, pos() includes the window frame and size() leaves it out, so 250 by 450 is the area
    // inside the frame.
    EXPECT_EQ(window->pos(), QPoint(25, 25));
    EXPECT_EQ(window->size(), QSize(250, 450));
    // One menu with one command.
    const auto bars = window->findChildren<QMenuBar*>();
    // These sizes are asserted, not just expected, because front() on an empty list is undefined.
    ASSERT_EQ(bars.size(), 1);
    ASSERT_EQ(bars.front()->actions().size(), 1);
    QMenu* menu = bars.front()->actions().front()->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "After editing click here ...");
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), "Save and Quit");
    // The editor has the focus, and the main dialog's keyboard interface is off.
    EXPECT_TRUE(WaitUntilActive(window));
    // The focus can be checked only once the window is active, which happens through the event
    // queue. Hence the wait just before.
    EXPECT_EQ(QApplication::focusWidget(), editor->Editor());
    EXPECT_EQ(app_->KBHandlerWnd, nullptr);
}

TEST_F(MineralEditorTest, SaveAndQuitOnUnchangedTextClosesAtOnceAndReloads) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    TMineralEditor* editor = OpenEditor(dialog);
    // Without this step the lists would already be at the defaults, and the check after closing
    // would pass even if no reload took place.
    MoveAwayFromTheDefaults(dialog);
    struct stat before {};
    ASSERT_EQ(::stat("minerals.dat", &before), 0);

    SaveAndQuit(*editor);
    FlushDeletions();

    EXPECT_TRUE(Editors(dialog).empty());
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(AtTheDefaults(dialog));
    EXPECT_EQ(Text(dialog, ids::kD1Edit), "14.2");
    // Not rewritten: the same file, the same bytes.
    struct stat after {};
    ASSERT_EQ(::stat("minerals.dat", &after), 0);
    // Equal bytes alone would not show that the file was left alone, since a save could put an
    // identical new file in its place. That new file would have another inode number.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(MineralBytes(), kSixRecords);
}

// One answer to the change question and what must follow from it: whether the window goes, and
// whether the file takes the edited text. Only Yes does both, No closes without saving, and Cancel
// does neither.
struct AnswerRow {
    int answer;
    bool closes;
    bool saved;
};

TEST_F(MineralEditorTest, TheChangeQuestionsThreeAnswers) {
    // The typed record ended without a line break, so the saved file has no CR LF after 24.5.
    const std::string edited = std::string(kSixRecords) + "Rectorite\r\n24.5";
    for (const AnswerRow& row : {AnswerRow{IDYES, true, true}, AnswerRow{IDNO, true, false},
                                 AnswerRow{IDCANCEL, false, false}}) {
        SCOPED_TRACE(row.answer);
        // Each round writes the six records again and starts a new program, so a save in the Yes
        // round does not carry over into the No round.
        auto [dialog, editor] = StartEditing();
        ASSERT_TRUE(editor->IsChanged());
        MoveAwayFromTheDefaults(dialog);
        boxes_.answers = {row.answer};

        SaveAndQuit(*editor);
        FlushDeletions();

        ASSERT_EQ(boxes_.shown.size(), 1u);
        ExpectShown(0, kChangedQuestion, "File Changed", kQuestion);
        EXPECT_EQ(MineralBytes(), row.saved ? edited : std::string(kSixRecords));
        EXPECT_EQ(Editors(dialog).size(), row.closes ? 0u : 1u);
        // The reload comes with the window's end, never without it.
        EXPECT_EQ(AtTheDefaults(dialog), row.closes);
        // The saved seventh record appears at index 6 after the reload. With No the reload finds
        // the old six, and with Cancel the lists are not reloaded at all.
        EXPECT_EQ(dialog.GetCount(ids::kMainComponentList), row.saved ? 7 : 6);
        if (row.saved) {
            EXPECT_EQ(dialog.GetText(ids::kMainComponentList, 6), "Rectorite");
        }
        if (!row.closes) {
            EXPECT_TRUE(editor->IsChanged());
            EXPECT_EQ(editor->TextBytes(), edited);
        }
        // Start builds the new application object before the assignment destroys the old one.
        // Resetting here keeps two of them from existing at once.
        app_.reset();
        FlushDeletions();
        // Empties the record of shown boxes as well as the answers. Otherwise the next round would
        // count two boxes where it expects one.
        boxes_ = MessageBoxScript{};
    }
}

TEST_F(MineralEditorTest, SavedTextHasCrLfLineEndsAndAFinalOneOnlyWhenTyped) {
    WriteMinerals("Talc\r\n9.35");
    TMainDialog& dialog = Start();
    TMineralEditor* editor = OpenEditor(dialog);
    // The leading "\n" ends the line "9.35", which has no line end in the file. The last "\n" is
    // typed too, so the saved file ends with CR LF.
    AppendRecord(*editor, "\nIllite\n10.0\n");
    boxes_.answers = {IDYES};

    SaveAndQuit(*editor);
    FlushDeletions();

    EXPECT_EQ(MineralBytes(), "Talc\r\n9.35\r\nIllite\r\n10.0\r\n");
    EXPECT_EQ(Items(dialog, ids::kMainComponentList), (std::vector<std::string>{"Talc", "Illite"}));
}

// Calls Save directly, without the close check, so no question is asked and boxes_.shown stays
// empty. The second call still returns true, as unchanged text counts as saved.
TEST_F(MineralEditorTest, ASaveClearsTheChangedFlagAndAnUnchangedTextIsNotWrittenAgain) {
    auto [dialog, editor] = StartEditing();
    ASSERT_TRUE(editor->IsChanged());

    EXPECT_TRUE(editor->Save());
    EXPECT_FALSE(editor->IsChanged());
    EXPECT_EQ(MineralBytes(), std::string(kSixRecords) + "Rectorite\r\n24.5");
    struct stat saved {};
    ASSERT_EQ(::stat("minerals.dat", &saved), 0);

    EXPECT_TRUE(editor->Save());
    struct stat again {};
    ASSERT_EQ(::stat("minerals.dat", &again), 0);
    // An unchanged inode number shows that the second Save put no new file in place of the first
    // one's.
    EXPECT_EQ(again.st_ino, saved.st_ino);
    EXPECT_TRUE(boxes_.shown.empty());
}

// In a dialog, Tab would move the focus, and Return and Escape would act as buttons. Here Tab and
// Return must go into the text as characters, and Escape must neither change the text nor close
// the window.
TEST_F(MineralEditorTest, KeysGoToTheEditorNotToTheDialogKeyboardInterface) {
    WriteMinerals("Talc\r\n9.35");
    TMainDialog& dialog = Start();
    TMineralEditor* editor = OpenEditor(dialog);
    ASSERT_TRUE(WaitUntilActive(editor->Widget()));
    QPlainTextEdit* edit = editor->Editor();
    edit->moveCursor(QTextCursor::End);

    lemvo::PressKey(edit, Qt::Key_Tab);
    lemvo::PressKey(edit, Qt::Key_Return);
    lemvo::PressKey(edit, Qt::Key_Escape);
    FlushDeletions();

    EXPECT_EQ(editor->TextBytes(), "Talc\r\n9.35\t\r\n");
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(Editors(dialog).size(), 1u);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MineralEditorTest, FileBytesRoundTripUnchanged) {
    struct Row {
        const char* what;
        std::string bytes;
        std::string appended;  // what typing "\nX\n1" at the end adds
    };
    // Each row holds something that a careless load or save would alter. The byte E9 followed by
    // CR is not valid UTF-8, so the first row has to be kept as Latin-1. Qt's toPlainText turns a
    // no-break space into a plain one, which would lose C2 A0 in the second row. The byte order
    // mark must not be dropped, and Ctrl-Z must not end the text. Typed line ends follow the
    // file's own kind, so the LF row gains LF only.
    const std::vector<Row> rows = {
        {"Latin-1", "Illit\xE9\r\n10.0\r\n\xC5kermanit\r\n7.1", "\r\nX\r\n1"},
        {"UTF-8", "Illit\xC3\xA9\r\n10.0\r\nNo\xC2\xA0space\r\n7.1", "\r\nX\r\n1"},
        {"byte order mark", "\xEF\xBB\xBFTalc\r\n9.35", "\r\nX\r\n1"},
        {"LF line ends", "Talc\n9.35\nIllite\n10.0", "\nX\n1"},
        {"tabs and Ctrl-Z", "Talc\t(x)\r\n9.35\r\n\x1A", "\r\nX\r\n1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteMinerals(row.bytes);
        TMainDialog& dialog = Start();
        TMineralEditor* editor = OpenEditor(dialog);
        // Checked before any typing, so that a loss during loading is told apart from one during
        // saving.
        EXPECT_EQ(editor->TextBytes(), row.bytes);
        AppendRecord(*editor, "\nX\n1");
        boxes_.answers = {IDYES};

        SaveAndQuit(*editor);
        FlushDeletions();

        EXPECT_EQ(MineralBytes(), row.bytes + row.appended);
        app_.reset();
        FlushDeletions();
    }
}

TEST_F(MineralEditorTest, ALatin1FileShowsItsCharacters) {
    WriteMinerals("Illit\xE9\r\n10.0\r\n\xC5kermanit\r\n7.1");
    TMainDialog& dialog = Start();
    TMineralEditor* editor = OpenEditor(dialog);

    // The byte E9 is é and C5 is Å in Latin-1. The round trip test would pass even if wrong
    // characters were shown, as long as the same bytes came back.
    EXPECT_EQ(EditorText(*editor), QString::fromUtf8("Illité\n10.0\nÅkermanit\n7.1"));
}

TEST_F(MineralEditorTest, AFileThatCannotBeReadOpensAnUntitledEmptyWindow) {
    struct Row {
        const char* what;
        // Puts the unreadable thing in the place of minerals.dat. It runs after the previous row's
        // object has been removed and before the program starts.
        std::function<void()> make;
        std::string reason;  // the system's words, in the user's language
    };
    // The expected reasons come from strerror and not from fixed English words, so the test also
    // holds where the system's messages are in another language.
    const std::vector<Row> rows = {
        {"missing", [] {}, std::strerror(ENOENT)},
        // Without a writer, a FIFO would block the program for good.
        {"a FIFO", [this] { ASSERT_EQ(::mkfifo(dir_.File(kMineralFileName).c_str(), 0644), 0); },
         "It is not a regular file."},
        {"a directory", [this] { std::filesystem::create_directory(dir_.File(kMineralFileName)); },
         std::strerror(EISDIR)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // remove deletes a file, a FIFO or an empty directory, and does not fail when nothing is
        // there. That covers what each row leaves behind.
        std::filesystem::remove(dir_.File(kMineralFileName));
        row.make();
        TMainDialog& dialog = Start();
        // Drops whatever the start itself may have shown, so the count below is about opening the
        // editor alone.
        boxes_.shown.clear();
        TMineralEditor* editor = OpenEditor(dialog);
        ASSERT_NE(editor, nullptr);

        ASSERT_EQ(boxes_.shown.size(), 1u);
        ExpectShown(0, kReadMessage, "Lemvo", kExclamation);
        EXPECT_EQ(boxes_.shown[0].detail, row.reason);
        EXPECT_EQ(Caption(*editor), "(Untitled)");
        EXPECT_EQ(editor->FileName(), "");
        EXPECT_EQ(EditorText(*editor), "");
        EXPECT_FALSE(editor->IsChanged());
        // Unchanged, it closes without a question.
        SaveAndQuit(*editor);
        FlushDeletions();
        // Still the one read message: closing the unchanged window has added no box.
        EXPECT_EQ(boxes_.shown.size(), 1u);
        EXPECT_TRUE(Editors(dialog).empty());
        app_.reset();
        FlushDeletions();
    }
}

// An empty list is a list with no records yet: it opens under its name, and
// what is typed is saved there.
TEST_F(MineralEditorTest, AnEmptyFileOpensEmptyAndSilently) {
    WriteMinerals("");
    TMainDialog& dialog = Start();
    TMineralEditor* editor = OpenEditor(dialog);

    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(Caption(*editor), "minerals.dat");
    EXPECT_EQ(editor->FileName(), "minerals.dat");
    EXPECT_EQ(EditorText(*editor), "");

    TypeInEditor(*editor, "Talc\n9.35");
    boxes_.answers = {IDYES};
    SaveAndQuit(*editor);
    FlushDeletions();
    EXPECT_EQ(boxes_.shown.size(), 1u);  // only "has changed.  Save?"
    EXPECT_EQ(MineralBytes(), "Talc\r\n9.35");
    EXPECT_TRUE(Editors(dialog).empty());
}

// A list beyond the editor's size is said to be too large, and the window
// keeps its name but takes no text, so that no save can shorten the list to
// what the window shows.
TEST_F(MineralEditorTest, AFileTooLargeForTheEditorIsNeverWrittenOver) {
    // The first size is one byte over the limit of 32766, to catch a comparison that is off by
    // one. The second is far beyond it.
    for (const std::size_t size : {std::size_t{32767}, std::size_t{100000}}) {
        SCOPED_TRACE(size);
        const std::string big = FileOfSize(size);
        WriteMinerals(big);
        TMainDialog& dialog = Start();
        boxes_.shown.clear();
        TMineralEditor* editor = OpenEditor(dialog);
        ASSERT_NE(editor, nullptr);

        ASSERT_EQ(boxes_.shown.size(), 1u);
        ExpectShown(0, "File \"minerals.dat\" is too large for the editor", "Lemvo", kExclamation);
        EXPECT_EQ(boxes_.shown[0].detail, "It holds " + std::to_string(size) +
                                              " bytes; the editor holds at most 32766. The file "
                                              "is left as it is.");
        EXPECT_EQ(Caption(*editor), "minerals.dat");
        EXPECT_EQ(EditorText(*editor), "");
        // Typing must have no effect. If it were accepted, the window would count as changed and a
        // save could replace the large list with these few characters.
        TypeInEditor(*editor, "Talc\n9.35");
        EXPECT_EQ(EditorText(*editor), "");
        EXPECT_FALSE(editor->IsChanged());
        EXPECT_TRUE(editor->Save());  // nothing to save

        SaveAndQuit(*editor);
        FlushDeletions();
        EXPECT_EQ(boxes_.shown.size(), 1u);
        EXPECT_TRUE(Editors(dialog).empty());
        // Save and the close have both run by now, and the file still has its full length.
        EXPECT_EQ(MineralBytes(), big);
        app_.reset();
        FlushDeletions();
    }
}

// Counts bytes as they would stand in the file, so a line end costs two. The text starts exactly
// full and ends in a run of six x, which the steps below shorten and refill.
TEST_F(MineralEditorTest, TheEditAreaHoldsAtMost32766Bytes) {
    const std::string full = FileOfSize(32766);
    WriteMinerals(full);
    TMainDialog& dialog = Start();
    TMineralEditor* editor = OpenEditor(dialog);
    ASSERT_EQ(Caption(*editor), "minerals.dat");
    ASSERT_EQ(editor->TextBytes(), full);

    // Neither a character, nor a line end, nor a paste gets in.
    editor->Editor()->moveCursor(QTextCursor::End);
    TypeInEditor(*editor, "y\n");
    // The clipboard text is used twice: this paste must be refused completely, the later one cut
    // to a single character.
    QApplication::clipboard()->setText("pasted");
    editor->Editor()->paste();
    EXPECT_EQ(editor->TextBytes(), full);
    EXPECT_FALSE(editor->IsChanged());

    // After deleting two characters, a line end (CR LF) fits, then nothing more.
    lemvo::PressKey(editor->Editor(), Qt::Key_Backspace);
    lemvo::PressKey(editor->Editor(), Qt::Key_Backspace);
    // The two deleted characters free two bytes. The line end takes both as CR LF, bringing the
    // text back to 32766, so z is refused.
    TypeInEditor(*editor, "\nz");
    const std::string expected = full.substr(0, full.size() - 2) + "\r\n";
    EXPECT_EQ(editor->TextBytes(), expected);

    // Over a selection, a paste that is too long is cut to what fits.
    editor->Editor()->moveCursor(QTextCursor::End);
    // Steps back over the final line end, so that Backspace removes the x before it and not the
    // line end itself.
    editor->Editor()->moveCursor(QTextCursor::PreviousCharacter);
    lemvo::PressKey(editor->Editor(), Qt::Key_Backspace);  // the last x
    editor->Editor()->paste();
    // Three x are gone by now: 32763 bytes remain, the line end adds 2, and one byte is free. Only
    // the "p" of "pasted" fits, which makes 32766 again.
    EXPECT_EQ(editor->TextBytes(), full.substr(0, full.size() - 3) + "p\r\n");

    boxes_.answers = {IDYES};
    SaveAndQuit(*editor);
    FlushDeletions();
    EXPECT_EQ(MineralBytes().size(), 32766u);
}

// The counterpart of the too large file: the limit is inclusive, and a file of exactly that size
// opens without a message.
TEST_F(MineralEditorTest, A32766ByteFileLoads) {
    const std::string full = FileOfSize(32766);
    WriteMinerals(full);
    TMainDialog& dialog = Start();
    TMineralEditor* editor = OpenEditor(dialog);

    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(Caption(*editor), "minerals.dat");
    EXPECT_EQ(editor->TextBytes(), full);
}

TEST_F(MineralEditorTest, AFailedSaveKeepsTheOldFileAndTheWindow) {
    auto [dialog, editor] = StartEditing();
    boxes_.answers = {IDYES};

    // A file size limit below the new text: the write fails after the file was
    // created, whatever the user's rights.
    struct sigaction ignore {};
    struct sigaction previous {};
    // Going over the file size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored, the write fails with EFBIG instead and the program can report it.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered below, so the process may raise it again without special
    // rights. The limit holds for the whole test process, so it is put back right after the save,
    // before any check can leave the test.
    const struct rlimit saved = limit;
    limit.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    SaveAndQuit(*editor);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    FlushDeletions();

    ASSERT_EQ(boxes_.shown.size(), 2u);
    ExpectShown(0, kChangedQuestion, "File Changed", kQuestion);
    ExpectShown(1, kWriteMessage, "Lemvo", kExclamation);
    // The second text gives the system's reason.
    EXPECT_NE(boxes_.shown[1].detail.find(std::strerror(EFBIG)), std::string::npos)
        << boxes_.shown[1].detail;
    EXPECT_EQ(MineralBytes(), kSixRecords);
    // No partly written file may be left beside the old one.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"minerals.dat"});
    ASSERT_EQ(Editors(dialog).size(), 1u);
    EXPECT_TRUE(editor->IsChanged());
    EXPECT_EQ(editor->TextBytes(), std::string(kSixRecords) + "Rectorite\r\n24.5");

    // Closing without saving stays possible.
    boxes_.answers = {IDNO};
    SaveAndQuit(*editor);
    FlushDeletions();
    EXPECT_TRUE(Editors(dialog).empty());
    EXPECT_EQ(MineralBytes(), kSixRecords);
}

// As an ordinary user, whom directory permissions bind.
TEST_F(MineralEditorTest, ASaveIntoAReadOnlyDirectoryKeepsTheOldFile) {
    const std::optional<testing::OrdinaryUser> user = testing::FindOrdinaryUser();
    // Without such a user the test could prove nothing, since the superuser may write into the
    // directory whatever its permissions are.
    if (!user) {
        GTEST_SKIP() << testing::NoOrdinaryUserMessage();
    }
    auto [dialog, editor] = StartEditing();
    boxes_.answers = {IDYES};
    testing::GiveTreeTo(dir_.path(), *user);
    // Without the owner's write permission no entry in the directory can be created, renamed or
    // removed. Read and execute stay, so that the existing file can still be reached.
    std::filesystem::permissions(
        dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    {
        // Limited to this block, so that only the save runs as the other user and the permissions
        // are restored afterwards.
        const testing::ActingAs acting(*user);
        SaveAndQuit(*editor);
    }
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
    FlushDeletions();

    ASSERT_EQ(boxes_.shown.size(), 2u);
    ExpectShown(1, kWriteMessage, "Lemvo", kExclamation);
    EXPECT_EQ(MineralBytes(), kSixRecords);
    EXPECT_EQ(Editors(dialog).size(), 1u);
}

TEST_F(MineralEditorTest, ASaveIntoAVanishedDirectoryShowsTheWriteMessage) {
    auto [dialog, editor] = StartEditing();
    boxes_.answers = {IDYES};
    // The directory is also the program's current one. The process can go on running in it, but no
    // new file can be created there.
    std::filesystem::remove_all(dir_.path());

    SaveAndQuit(*editor);
    FlushDeletions();

    ASSERT_EQ(boxes_.shown.size(), 2u);
    ExpectShown(1, kWriteMessage, "Lemvo", kExclamation);
    EXPECT_EQ(Editors(dialog).size(), 1u);
    EXPECT_TRUE(editor->IsChanged());
    // Puts the path back, so that it exists again when the fixture ends.
    std::filesystem::create_directory(dir_.path());
}

TEST_F(MineralEditorTest, AnUntitledWindowSavesUnderTheChosenName) {
    auto [dialog, editor] = StartUntitledEditing();
    ASSERT_EQ(Caption(*editor), "(Untitled)");
    std::vector<std::string> proposals;
    const std::string chosen = dir_.File("new.dat");
    // Stands in for the user at the file dialog. The proposal is recorded before the count is
    // tested, so the first call sees size 1 and cancels, and the second returns new.dat.
    SetSaveAsScript([&](const std::string& proposed) -> std::optional<std::string> {
        proposals.push_back(proposed);
        return proposals.size() == 1 ? std::nullopt : std::optional<std::string>(chosen);
    });

    // Cancelling the file dialog is a failed save: the window stays.
    boxes_.answers = {IDYES};
    SaveAndQuit(*editor);
    FlushDeletions();
    ASSERT_EQ(Editors(dialog).size(), 1u);
    ExpectShown(1, "Untitled file has changed.  Save?", "File Changed", kQuestion);
    EXPECT_EQ(MineralBytes(), "");
    EXPECT_TRUE(editor->IsChanged());

    boxes_.answers = {IDYES};
    SaveAndQuit(*editor);
    FlushDeletions();

    // The same full path is proposed both times, so a cancelled dialog does not change the
    // proposal.
    EXPECT_EQ(proposals,
              (std::vector<std::string>{dir_.File("minerals.dat"), dir_.File("minerals.dat")}));
    EXPECT_EQ(ReadBytes(chosen), "Talc\r\n9.35");
    EXPECT_EQ(MineralBytes(), "");
    EXPECT_TRUE(Editors(dialog).empty());
    // The read message from opening and one change question for each attempt. new.dat did not
    // exist, so there was no question about replacing it.
    EXPECT_EQ(boxes_.shown.size(), 3u);
}

TEST_F(MineralEditorTest, AnUntitledWindowAsksBeforeReplacingAFile) {
    auto [dialog, editor] = StartUntitledEditing();
    ASSERT_EQ(Caption(*editor), "(Untitled)");
    std::vector<std::string> proposals;
    // Returns the proposed name on every call, so each round ends at the existing minerals.dat and
    // must ask about replacing it.
    SetSaveAsScript([&](const std::string& proposed) -> std::optional<std::string> {
        proposals.push_back(proposed);
        return proposed;  // the user takes the proposed name
    });
    const std::string replaceQuestion =
        "File \"" + dir_.File("minerals.dat") + "\" already exists.  Replace it?";

    // No: the file dialog comes again; Yes then replaces the file.
    boxes_.answers = {IDYES, IDNO, IDYES};
    SaveAndQuit(*editor);
    FlushDeletions();

    ASSERT_EQ(boxes_.shown.size(), 4u);
    ExpectShown(1, "Untitled file has changed.  Save?", "File Changed", kQuestion);
    ExpectShown(2, replaceQuestion, "Save As", MB_YESNO | MB_ICONEXCLAMATION);
    ExpectShown(3, replaceQuestion, "Save As", MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(proposals,
              (std::vector<std::string>{dir_.File("minerals.dat"), dir_.File("minerals.dat")}));
    EXPECT_EQ(MineralBytes(), "Talc\r\n9.35");
    EXPECT_TRUE(Editors(dialog).empty());
    // The reload shows the new file.
    EXPECT_EQ(Items(dialog, ids::kMainComponentList), std::vector<std::string>{"Talc"});
}

TEST_F(MineralEditorTest, RefusingToReplaceAFileAndCancellingKeepsItAndTheWindow) {
    auto [dialog, editor] = StartUntitledEditing();
    int asked = 0;
    SetSaveAsScript([&](const std::string& proposed) -> std::optional<std::string> {
        // The first call takes the proposed name and the second cancels, so the No to replacing
        // leads to a second file dialog that ends the save.
        return ++asked == 1 ? std::optional<std::string>(proposed) : std::nullopt;
    });

    boxes_.answers = {IDYES, IDNO};
    SaveAndQuit(*editor);
    FlushDeletions();

    EXPECT_EQ(asked, 2);
    // The read message, the change question and one replace question. The cancelled second dialog
    // names no file, so nothing more is asked.
    EXPECT_EQ(boxes_.shown.size(), 3u);
    EXPECT_EQ(MineralBytes(), "");
    ASSERT_EQ(Editors(dialog).size(), 1u);
    EXPECT_TRUE(editor->IsChanged());
    EXPECT_EQ(Caption(*editor), "(Untitled)");
}

TEST_F(MineralEditorTest, AnUntitledWindowClosesWithoutSaving) {
    // No minerals.dat is written in this test, so the editor opens untitled, and the file must
    // still be missing at the end.
    TMainDialog& dialog = Start();
    TMineralEditor* editor = OpenEditor(dialog);
    TypeInEditor(*editor, "Talc");
    bool asked = false;
    SetSaveAsScript([&](const std::string&) -> std::optional<std::string> {
        asked = true;
        return std::nullopt;
    });
    boxes_.answers = {IDNO};

    SaveAndQuit(*editor);
    FlushDeletions();

    // No has to skip the file dialog completely, not merely ignore its result.
    EXPECT_FALSE(asked);
    EXPECT_TRUE(Editors(dialog).empty());
    EXPECT_FALSE(std::filesystem::exists("minerals.dat"));
}

// Closes through the window frame and not through the menu command. Both ways must ask the same
// question, save the same bytes and reload the dialog.
TEST_F(MineralEditorTest, TheEditorsCloseBoxRunsTheSameCheck) {
    auto [dialog, editor] = StartEditing();
    boxes_.answers = {IDCANCEL};

    CloseFromFrame(*editor);  // the close box, Alt+F4
    FlushDeletions();
    ASSERT_EQ(Editors(dialog).size(), 1u);
    ExpectShown(0, kChangedQuestion, "File Changed", kQuestion);

    boxes_.answers = {IDYES};
    CloseFromFrame(*editor);
    FlushDeletions();
    EXPECT_TRUE(Editors(dialog).empty());
    EXPECT_EQ(MineralBytes(), std::string(kSixRecords) + "Rectorite\r\n24.5");
    EXPECT_EQ(dialog.GetCount(ids::kMainComponentList), 7);
}

TEST_F(MineralEditorTest, TwoEditorsWorkIndependently) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    TMineralEditor* first = OpenEditor(dialog);
    TMineralEditor* second = OpenEditor(dialog);
    ASSERT_NE(first, second);
    ASSERT_NE(first->Widget(), second->Widget());
    // Both windows loaded the same six records. Each keeps its own text from here on, so neither
    // sees what the other adds or saves.
    AppendRecord(*first, "First\n1");
    AppendRecord(*second, "Second\n2");
    EXPECT_NE(EditorText(*first), EditorText(*second));

    boxes_.answers = {IDYES};
    SaveAndQuit(*first);
    FlushDeletions();
    EXPECT_EQ(MineralBytes(), std::string(kSixRecords) + "First\r\n1");
    EXPECT_EQ(dialog.GetText(ids::kMainComponentList, 6), "First");
    ASSERT_EQ(Editors(dialog).size(), 1u);

    // The last save wins, once the user has said so: the file changed since
    // the second window read it.
    boxes_.shown.clear();
    // The first Yes answers the change question, the second the one about the file on disk.
    boxes_.answers = {IDYES, IDYES};
    SaveAndQuit(*second);
    FlushDeletions();
    ASSERT_EQ(boxes_.shown.size(), 2u);
    ExpectShown(1, kChangedOnDiskQuestion, "File Changed", MB_YESNO | MB_ICONEXCLAMATION);
    // The whole file is replaced and nothing is merged: the record "First", saved by the other
    // window, is gone.
    EXPECT_EQ(MineralBytes(), std::string(kSixRecords) + "Second\r\n2");
    EXPECT_EQ(dialog.GetText(ids::kMainComponentList, 6), "Second");
    EXPECT_TRUE(Editors(dialog).empty());
}

// A save over a file that another window saved since this one read it asks
// first; No writes nothing and keeps the window with its text. A window's own
// last save is no change.
TEST_F(MineralEditorTest, ASaveOverAFileChangedOnDiskAsksFirst) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    TMineralEditor* first = OpenEditor(dialog);
    TMineralEditor* second = OpenEditor(dialog);
    AppendRecord(*first, "First\n1");
    ASSERT_TRUE(first->Save());
    EXPECT_TRUE(boxes_.shown.empty());
    // Begins with "\n" because the text now ends in "1" without a line end.
    AppendRecord(*first, "\nMore\n2");
    // The file differs from what this window first read, but only through its own save, so no
    // question may appear.
    ASSERT_TRUE(first->Save());
    EXPECT_TRUE(boxes_.shown.empty());
    const std::string saved = std::string(kSixRecords) + "First\r\n1\r\nMore\r\n2";
    ASSERT_EQ(MineralBytes(), saved);

    AppendRecord(*second, "Second\n2");
    // Yes to saving, then No to replacing the other window's version. The No must also stop the
    // close, or the typed text would be lost.
    boxes_.answers = {IDYES, IDNO};
    SaveAndQuit(*second);
    FlushDeletions();
    ASSERT_EQ(boxes_.shown.size(), 2u);
    ExpectShown(0, kChangedQuestion, "File Changed", kQuestion);
    ExpectShown(1, kChangedOnDiskQuestion, "File Changed", MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(MineralBytes(), saved);
    ASSERT_EQ(Editors(dialog).size(), 2u);
    EXPECT_TRUE(second->IsChanged());
    EXPECT_EQ(second->TextBytes(), std::string(kSixRecords) + "Second\r\n2");

    // A file that is gone holds nothing to lose: saved without a question.
    std::filesystem::remove(dir_.File(kMineralFileName));
    boxes_.shown.clear();
    // Save is called directly, so there is no change question either, and the file is created anew
    // with this window's text.
    EXPECT_TRUE(second->Save());
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(MineralBytes(), std::string(kSixRecords) + "Second\r\n2");
}

// The answers must be collected from all editors before one of them closes. Otherwise the first
// window would already be gone, with its text, when the second one's Cancel stops the exit.
TEST_F(MineralEditorTest, ExitAsksEveryEditorAndAnyCancelKeepsTheProgramRunning) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    TMineralEditor* first = OpenEditor(dialog);
    TMineralEditor* second = OpenEditor(dialog);
    AppendRecord(*first, "First\n1");
    AppendRecord(*second, "Second\n2");
    boxes_.answers = {IDNO, IDCANCEL};

    Click(dialog, ids::kExitButton);
    FlushDeletions();

    ASSERT_EQ(boxes_.shown.size(), 2u);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_NE(dialog.Widget(), nullptr);
    EXPECT_EQ(Editors(dialog).size(), 2u);
    EXPECT_TRUE(first->IsChanged());
    EXPECT_TRUE(second->IsChanged());
    EXPECT_EQ(MineralBytes(), kSixRecords);

    // Yes to the first, No to the second: all close, the first's text is saved.
    boxes_.answers = {IDYES, IDNO};
    Click(dialog, ids::kExitButton);
    FlushDeletions();
    EXPECT_EQ(boxes_.shown.size(), 4u);
    EXPECT_EQ(app_->MainWindow, nullptr);
    // Also shows the order of asking: had the second window been asked first, the Yes would have
    // saved "Second".
    EXPECT_EQ(MineralBytes(), std::string(kSixRecords) + "First\r\n1");
}

// Closing the main dialog has to put the question for its editor window too. Cancel there keeps
// both windows, and Yes saves before the program ends.
TEST_F(MineralEditorTest, ClosingTheMainDialogFromItsFrameRunsTheSameCheck) {
    auto [dialog, editor] = StartEditing();
    boxes_.answers = {IDCANCEL};

    CloseFromFrame(dialog);  // the close box, Alt+F4
    FlushDeletions();

    ASSERT_EQ(boxes_.shown.size(), 1u);
    ExpectShown(0, kChangedQuestion, "File Changed", kQuestion);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Editors(dialog).size(), 1u);

    boxes_.answers = {IDYES};
    CloseFromFrame(dialog);
    FlushDeletions();
    // The main dialog is gone at this point, so only app_ and the file are looked at from here on.
    EXPECT_EQ(app_->MainWindow, nullptr);
    EXPECT_EQ(MineralBytes(), std::string(kSixRecords) + "Rectorite\r\n24.5");
}

TEST_F(MineralEditorTest, AMalformedListIsSavedAndShownShifted) {
    WriteMinerals("Talc\r\n9.35\r\nIllite\r\n10.0");
    TMainDialog& dialog = Start();
    TMineralEditor* editor = OpenEditor(dialog);
    // A blank line after the first record shifts the pairing.
    QPlainTextEdit* edit = editor->Editor();
    // Moves the caret behind "9.35", the end of the second line. The typed line break then leaves
    // an empty line before "Illite".
    edit->moveCursor(QTextCursor::Start);
    edit->moveCursor(QTextCursor::Down);
    edit->moveCursor(QTextCursor::EndOfLine);
    TypeInEditor(*editor, "\n");
    boxes_.answers = {IDYES};

    SaveAndQuit(*editor);
    FlushDeletions();

    EXPECT_EQ(MineralBytes(), "Talc\r\n9.35\r\n\r\nIllite\r\n10.0");
    // Lines are paired strictly in turn as name and value: Talc with 9.35, the empty line with
    // Illite, and 10.0 with nothing after it. The list therefore shows the first line of each
    // pair, even an empty one.
    EXPECT_EQ(Items(dialog, ids::kMainComponentList),
              (std::vector<std::string>{"Talc", "", "10.0"}));
}

}  // namespace
}  // namespace lemvo::testing
