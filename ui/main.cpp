// The program entry: the application object "Lemvo" runs its main dialog until
// it is closed; its status is the exit code. `lemvo --help` and `--version`
// answer without a window; `lemvo FILE…` opens the files once the windows are
// up.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <QApplication>

#include "platform/application.h"
#include "ui/display_check.h"
#include "ui/main_app.h"
#include "ui/pattern_window.h"
#include "ui/program_start.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int k = 1; k < argc; ++k) {
        arguments.emplace_back(argv[k]);
    }
    const lemvo::StartRequest request = lemvo::ParseStartArguments(arguments);
    switch (request.action) {
        case lemvo::StartRequest::Action::kHelp:
            std::fputs(lemvo::StartUsageText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case lemvo::StartRequest::Action::kVersion:
            std::fputs(lemvo::StartVersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case lemvo::StartRequest::Action::kRefuse:
            std::fprintf(stderr, "lemvo: %s\n", request.error.c_str());
            return 2;
        case lemvo::StartRequest::Action::kRun:
            break;
    }
    for (const std::string& file : request.files) {
        const std::string problem = lemvo::CheckStartFile(file);
        if (!problem.empty()) {
            std::fprintf(stderr, "lemvo: %s\n", problem.c_str());
            return 1;
        }
    }
    // Without a display the toolkit would abort with a message about its
    // plugins; say plainly what is missing instead.
    std::string message;
    if (!lemvo::HasDisplay(message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    // Only the program name reaches the toolkit, so no argument of the toolkit's
    // own changes anything.
    int toolkitArgc = argc > 0 ? 1 : 0;
    std::unique_ptr<QApplication> toolkit;
    {
        // A display that is named but cannot be opened ends the start here.
        const lemvo::DisplayStartGuard guard;
        toolkit = lemvo::MakeToolkitApplication(toolkitArgc, argv);
    }
    // The files are opened by their absolute names: the windows may change the
    // working directory's meaning for relative ones (a session's own folder).
    lemvo::StartPlan plan;
    for (const std::string& file : request.files) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(file, error);
        plan.files.push_back(error ? file : absolute.string());
    }
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    if (!error) {
        plan.message = lemvo::WorkingDirectoryMessage(
            lemvo::PrepareWorkingDirectory(directory, lemvo::SampleDirectories("/proc/self/exe")));
    }
    // Unsaved work a crash left behind, offered once the windows are up.
    const std::string autosave = lemvo::TPatternWindow::AutosavePath();
    if (!autosave.empty() && std::filesystem::exists(autosave, error)) {
        plan.autosave = autosave;
    }
    lemvo::SetStartPlan(std::move(plan));
    int status = 0;
    {
        lemvo::TMainApp app(lemvo::kProgramCaption);
        status = app.Run();
    }
    return status;
}
