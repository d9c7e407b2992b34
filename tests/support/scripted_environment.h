#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform_types.h"
#include "platform/program_environment.h"

namespace lemvo {

class TDialog;
struct ResourceScript;

// A stand-in for the message boxes in tests: every box shown is recorded, and
// answers are taken from the queue. With an empty queue the answer is the
// one closing the box gives: IDCANCEL for a box with a Cancel button, IDNO for
// Yes/No, IDABORT for Abort/Retry/Ignore, IDOK for OK.
struct MessageBoxScript {
    struct Shown {
        std::string text;
        std::string caption;
        UINT type = 0;
        HWND owner = 0;
        std::string detail;  // the box's second text; empty when it has none
    };
    std::deque<int> answers;
    std::vector<Shown> shown;
};

// A file dialog's answer in a test: gets the proposed path (or name) and
// returns the chosen path, or nothing for Cancel.
using FileNameScript = std::function<std::optional<std::string>(const std::string& proposed)>;

// The environment of the window tests: each kind of prompt answers from its
// script while one is set and is passed on to the Qt environment otherwise
// (as are the resources while none are set). The functions below set the
// scripts of the one the tests share and install it on first use.
class ScriptedEnvironment final : public ProgramEnvironment {
  public:
    int AskMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type,
                      std::string_view detail) override;
    std::optional<std::string> AskSaveAsName(QWidget* parent, const std::string& proposed) override;
    std::optional<std::string> AskPictureFileName(QWidget* parent,
                                                  const std::string& proposed) override;
    std::optional<std::string> AskOpenFileName(QWidget* parent, const std::string& caption,
                                               const std::string& filter) override;
    std::optional<std::string> AskReportFileName(QWidget* parent,
                                                 const std::string& proposed) override;
    void ModalRunStarted(TDialog& dialog) override;
    const ResourceScript& Resources() override;

    MessageBoxScript* messageBoxes = nullptr;
    FileNameScript saveAs;
    FileNameScript savePicture;
    FileNameScript saveReport;
    FileNameScript openFile;
    std::deque<std::function<void(TDialog&)>> modalRuns;
    const ResourceScript* resources = nullptr;
};

// The tests' shared environment, installed.
ScriptedEnvironment& TestEnvironment();

// Routes MessageBox through `script` (nullptr: real message boxes again).
void SetMessageBoxScript(MessageBoxScript* script);

// Answers the save-as file dialog of an untitled editor window. An empty
// function shows the real file dialog again. A chosen file that exists is
// replaced only after a Yes to the question "File "<path>" already exists.
// Replace it?" (caption "Save As"); a No brings the file dialog (the script)
// back with that path.
void SetSaveAsScript(FileNameScript script);

// Answers the file dialog of "Save picture as…" of the plot window (the
// proposed name is "plot.svg"). An empty function brings back the real dialog.
void SetSavePictureScript(FileNameScript script);

// Answers the file dialog of "Export report…" of the plot window (the
// proposed name is "report.pdf"). An empty function brings back the real one.
void SetSaveReportScript(FileNameScript script);

// Answers the file dialogs that open a file (the pattern window's); the script
// gets the dialog's caption. An empty function brings back the real dialog.
void SetOpenFileScript(FileNameScript script);

// Scripts modal dialogs: the next modal run of a dialog calls the first queued
// script (with the dialog shown, set up and activated) from inside its loop;
// the script drives the controls and ends the dialog. A script that returns
// without ending the dialog ends it with IDCANCEL. Empty queue: a normal run.
void PushModalScript(std::function<void(TDialog&)> script);
void ClearModalScripts();
int PendingModalScripts();

// Runs the program on another resource set (nullptr: the program's own again).
// The script must outlive its use.
void ReplaceProgramResources(const ResourceScript* script);

}  // namespace lemvo
