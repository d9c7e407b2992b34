#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/sample_directories.h"

namespace lemvo {

// What the command line of the window program asks for: `lemvo FILE…` opens
// patterns or a session, `lemvo --help` and `lemvo --version` answer on
// standard output without opening a window.
struct StartRequest {
    enum class Action { kRun, kHelp, kVersion, kRefuse };
    Action action = Action::kRun;
    std::vector<std::string> files;
    std::string error;  // for kRefuse: the one line to print
};

// Reads the arguments after the program name. "--" ends the options; every
// other argument starting with "-" that is not --help, -h or --version is
// refused, as is a session beside other files (one session at a time).
StartRequest ParseStartArguments(const std::vector<std::string>& arguments);

// The text of `lemvo --help`, and of `lemvo --version`.
std::string StartUsageText();
std::string StartVersionText();

// Whether `path` names a session (by its ".lemvo" extension, or by its first
// bytes when it has another name); everything else opens as a pattern.
bool IsSessionFile(const std::string& path);

// "" when `path` can be opened as a file of the command line; otherwise the
// one line that says why ("cannot open 'x.xy': No such file or directory").
std::string CheckStartFile(const std::string& path);

// What the start found in the working directory. The first start in an empty
// directory (as a desktop launch in a new ~/Lemvo is) copies the sample
// mineral list and peak set there; a directory that already holds anything is
// left as it is, and one without a mineral list is told about.
struct WorkingDirectoryNote {
    std::filesystem::path directory;
    std::vector<std::string> copied;        // the sample files copied, by name
    std::string copyError;                  // why they could not be copied
    std::filesystem::path sampleDirectory;  // where the samples are, empty if nowhere
    bool mineralListMissing = false;
};

// Copies minerals.dat and standard.pks from the first of `sampleDirectories`
// that has them into `directory` when it is empty (hidden entries aside), each
// written as every save is (never over a file, with the user's permissions),
// and notes whether a mineral list is there afterwards.
WorkingDirectoryNote PrepareWorkingDirectory(
    const std::filesystem::path& directory,
    const std::vector<std::filesystem::path>& sampleDirectories);

// What the start says about the working directory, or "" when nothing needs
// saying: the sample files copied (once: the directory is no longer empty at
// the next start), or the missing mineral list.
std::string WorkingDirectoryMessage(const WorkingDirectoryNote& note);

// What main hands to the windows: the files of the command line and the
// note on the working directory. Set once before the application runs; the
// main dialog carries it out when it is up.
struct StartPlan {
    std::vector<std::string> files;
    std::string message;
    // Work of the pattern window that a crash left unsaved: offered for
    // restoring (empty: none).
    std::string autosave;
};
void SetStartPlan(StartPlan plan);
// The plan, once; nullopt after it was taken or when none was set.
std::optional<StartPlan> TakeStartPlan();
// The files the analysis dialog is to open when it comes up, once.
void SetStartFiles(std::vector<std::string> files);
std::vector<std::string> TakeStartFiles();

}  // namespace lemvo
