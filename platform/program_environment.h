#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_types.h"

class QWidget;

namespace lemvo {

class TDialog;
struct ResourceScript;

// What the program takes from around it: the user's answers to its prompts
// (message boxes, file dialogs, modal dialog runs) and the resource script it
// was built with. The program runs on the Qt environment; a test installs a
// stand-in that answers from a script and may lend the rest to the Qt one.
class ProgramEnvironment {
  public:
    virtual ~ProgramEnvironment() = default;

    // A modal message box (see MessageBox in platform/message_box.h); returns
    // the answer. `detail` (may be empty) is the box's second text.
    virtual int AskMessageBox(HWND owner, std::string_view text, std::string_view caption,
                              UINT type, std::string_view detail) = 0;
    // The file dialog of "Save As" of an editor window: the path chosen, or
    // nothing for Cancel. `proposed` is the path the dialog starts from. An
    // existing file is not confirmed here: the window asks itself.
    virtual std::optional<std::string> AskSaveAsName(QWidget* parent,
                                                     const std::string& proposed) = 0;
    // The file dialog of "Save picture as…": the path chosen (a name typed
    // without an extension takes the chosen file type's), or nothing for Cancel.
    virtual std::optional<std::string> AskPictureFileName(QWidget* parent,
                                                          const std::string& proposed) = 0;
    // A file dialog that opens an existing file: the path chosen, or nothing for
    // Cancel. `caption` titles it; `filter` is one name filter ("Patterns (*.xy
    // *.raw)"), with "All files (*)" offered beside it.
    virtual std::optional<std::string> AskOpenFileName(QWidget* parent, const std::string& caption,
                                                       const std::string& filter) = 0;
    // The file dialog of "Export report…": the path chosen (a name typed
    // without an extension takes the chosen type's, PDF or HTML), or nothing
    // for Cancel.
    virtual std::optional<std::string> AskReportFileName(QWidget* parent,
                                                         const std::string& proposed) = 0;
    // Called from inside the event loop of a modal run of `dialog`, once the
    // dialog is shown and set up and the run has not ended yet. On screen the
    // user works the dialog from here on, so the Qt environment does nothing.
    virtual void ModalRunStarted(TDialog& dialog) = 0;
    // The resource script the dialogs and menus are built from.
    virtual const ResourceScript& Resources() = 0;
};

// The environment in use: the installed one, else the Qt environment.
ProgramEnvironment& CurrentEnvironment();
// Installs `environment` (nullptr: the Qt environment again). It must outlive
// its use.
void InstallEnvironment(ProgramEnvironment* environment);
// The resource script the program runs on: the one of its environment,
// normally the one embedded in the binary (platform/program_resources.h).
const ResourceScript& ProgramResources();

}  // namespace lemvo
