// Message boxes: the scripted stand-in for tests, and the real boxes with
// their icons, buttons and answers.
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"

namespace lemvo {
namespace {

// Drives MessageBox along two paths. While a MessageBoxScript is installed with
// SetMessageBoxScript, calls are stored in its `shown` list and answered from its `answers` queue.
// With none installed, a real modal QMessageBox opens, and a timer queued beforehand inspects and
// answers it from inside the box's own event loop. The installed script is global state, so the
// tests that set it put nullptr back at their end, and the real-box tests depend on that.
TEST(MessageBoxScriptTest, RecordsEveryBoxAndAnswersFromItsQueue) {
    MessageBoxScript script;
    // Two answers for three calls: IDNO goes to the first box and IDYES to the second, which
    // leaves the third to the default for its type.
    script.answers = {IDNO, IDYES};
    SetMessageBoxScript(&script);
    EXPECT_EQ(MessageBox(0, "File \"minerals.dat\" has changed.  Save?", "File Changed",
                         MB_YESNOCANCEL | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(MessageBox(7, "second", "two", MB_YESNO), IDYES);
    // The queue is empty: the answer closing the box would give.
    EXPECT_EQ(
        MessageBox(0, "Unable to read file \"x\" from disk", "Lemvo", MB_OK | MB_ICONEXCLAMATION),
        IDOK);
    // Uninstalled before the fatal check below, which would leave the test early and keep a
    // pointer to this local script installed after its end.
    SetMessageBoxScript(nullptr);

    // Fatal on purpose: with fewer than three records the indexing below would read past the end
    // of the vector.
    ASSERT_EQ(script.shown.size(), 3u);
    EXPECT_EQ(script.shown[0].text, "File \"minerals.dat\" has changed.  Save?");
    EXPECT_EQ(script.shown[0].caption, "File Changed");
    EXPECT_EQ(script.shown[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(script.shown[1].owner, 7u);
    EXPECT_EQ(script.shown[2].caption, "Lemvo");
    EXPECT_TRUE(script.answers.empty());
}

TEST(MessageBoxScriptTest, BoxesClosedWithoutAChoiceAnswerAsTheirCloseButton) {
    struct Row {
        UINT type;
        int answer;
    };
    // A set with a Cancel button answers IDCANCEL. The sets without one differ: MB_OK gives IDOK,
    // MB_YESNO gives IDNO and MB_ABORTRETRYIGNORE gives IDABORT.
    const Row rows[] = {
        {MB_OK, IDOK},    {MB_OKCANCEL, IDCANCEL},    {MB_YESNOCANCEL, IDCANCEL},
        {MB_YESNO, IDNO}, {MB_RETRYCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}};
    MessageBoxScript script;
    SetMessageBoxScript(&script);
    for (const Row& row : rows) {
        // The icon flag is added to show that the default depends on the button set alone; the
        // flag must not disturb the lookup.
        EXPECT_EQ(DefaultMessageBoxAnswer(row.type | MB_ICONQUESTION), row.answer) << row.type;
        // `answers` was never filled, so the scripted path has to arrive at the same default. One
        // script can serve all rows because no row takes anything from the queue.
        EXPECT_EQ(MessageBox(0, "t", "c", row.type), row.answer) << row.type;
    }
    SetMessageBoxScript(nullptr);
}

// Answers the next real message box by pressing `button` (NoButton: Escape),
// after checking what it shows.
struct BoxAnswer {
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;
};

// Has to be called before the box opens, since MessageBox does not return until the box is closed;
// the zero timer fires in the modal loop. `answer` is copied into the lambda, but `seen` is a
// plain pointer, so the caller's flag must outlive the box. It stays false if the active modal
// widget is no QMessageBox.
void AnswerNextBox(const BoxAnswer& answer, bool* seen) {
    QTimer::singleShot(0, [answer, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *seen = true;
        // The text is fixed here, so callers must open their box with exactly this text and title.
        // The accent passes through MessageBox as narrow bytes and has to come out as the one
        // character U+00B4.
        EXPECT_EQ(box->text(), QStringLiteral("Could\u00B4nt open clipboard!"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("ERROR"));
        EXPECT_EQ(box->icon(), answer.icon);
        EXPECT_EQ(box->standardButtons(), answer.buttons);
        if (answer.press == QMessageBox::NoButton) {
            // A key press goes to the active window, so the box is activated first; click() below
            // works without focus.
            ActivateWidget(box);
            PressKey(box, Qt::Key_Escape);
        } else {
            box->button(answer.press)->click();
        }
    });
}

TEST(MessageBoxTest, RealBoxesShowIconButtonsAndGiveTheAnswer) {
    struct Row {
        UINT type;
        BoxAnswer box;
        int answer;
    };
    // Two rows send Escape in place of a click. MB_OK still gives IDOK, its single button, while
    // MB_YESNOCANCEL gives IDCANCEL and not IDNO.
    const Row rows[] = {
        {MB_OK | MB_ICONEXCLAMATION,
         {QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok},
         IDOK},
        {MB_OK, {QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::NoButton}, IDOK},
        {MB_YESNOCANCEL | MB_ICONQUESTION,
         {QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
          QMessageBox::No},
         IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION,
         {QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
          QMessageBox::Yes},
         IDYES},
        {MB_YESNOCANCEL | MB_ICONQUESTION,
         {QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
          QMessageBox::NoButton},
         IDCANCEL},
        {MB_OKCANCEL | MB_ICONHAND,
         {QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
         IDCANCEL},
        {MB_YESNO | MB_ICONASTERISK,
         {QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
         IDYES},
        {MB_RETRYCANCEL,
         {QMessageBox::NoIcon, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry},
         IDRETRY},
        {MB_ABORTRETRYIGNORE,
         {QMessageBox::NoIcon, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
          QMessageBox::Ignore},
         IDIGNORE},
    };
    for (const Row& row : rows) {
        // Still in force while the timer's lambda runs inside MessageBox, so failures raised there
        // also show the row's type.
        SCOPED_TRACE(row.type);
        bool seen = false;
        AnswerNextBox(row.box, &seen);
        EXPECT_EQ(MessageBox(0, "Could\u00B4nt open clipboard!", "ERROR", row.type), row.answer);
        // A right answer alone would not prove that a box was shown and checked.
        EXPECT_TRUE(seen);
    }
}

// A write failure shows its reason as the box's second text, as it stands:
// a name that looks like markup stays text.
TEST(MessageBoxTest, AWriteFailureShowsTheReasonAsTheSecondText) {
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->text(), QStringLiteral("Unable to write file \"<b>x</b>.pks\" to disk"));
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("cannot write <b>x</b>.pks: Permission denied"));
        // informativeText() returns the string but not how it is rendered, so the label itself is
        // fetched by the object name Qt gives it inside QMessageBox.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(label, nullptr);
        // With automatic format detection Qt would take `<b>x</b>` for markup and show a bold x,
        // losing the tags from the file name.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        box->button(QMessageBox::Ok)->click();
    });
    ShowWriteFailure(0, "<b>x</b>.pks", "Lemvo", "cannot write <b>x</b>.pks: Permission denied");
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace lemvo
