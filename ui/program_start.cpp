/*
 * Sorts the command line into a request, prepares the working directory and holds what the start
 * hands on to the windows. PrepareWorkingDirectory does the copying and fills a note;
 * WorkingDirectoryMessage only turns that note into text, so it has to come second. The plan and
 * the file list wait in two globals between their Set and Take functions, and taking one empties
 * it.
 */
#include "ui/program_start.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "files/atomic_write.h"
#include "files/mineral_file.h"
#include "files/peak_file.h"
#include "files/regular_file.h"
#include "files/session_file.h"

namespace lemvo {

namespace {

// Optional, so that a plan with nothing in it still differs from no plan at all.
std::optional<StartPlan> gStartPlan;
std::vector<std::string> gStartFiles;

bool EndsWith(const std::string& text, std::string_view end) {
    // The size test comes first: without it the subtraction would wrap around for a text shorter
    // than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

bool ReadWhole(const std::filesystem::path& path, std::string& bytes) {
    // Binary mode keeps the line ends as they are, so a copied sample equals its source byte for
    // byte. An empty file counts as read.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool IsEmptyDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    // A directory that cannot be opened gives no entries but sets the error, so it counts as not
    // empty and nothing is copied into it.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.front() != '.') {
            return false;
        }
    }
    return !error;
}

}  // namespace

StartRequest ParseStartArguments(const std::vector<std::string>& arguments) {
    StartRequest request;
    // Cleared by "--": after it, "-x.xy" or even "--help" is taken as a file name.
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            // The first deciding argument wins: "--help --bad" shows the help, while "--bad
            // --help" is refused.
            request.action = StartRequest::Action::kHelp;
            return request;
        } else if (options && argument == "--version") {
            request.action = StartRequest::Action::kVersion;
            // The length test lets a lone "-" through as a file name.
            return request;
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            request.action = StartRequest::Action::kRefuse;
            request.error = "unknown option " + Quoted(argument) + " (lemvo --help lists them)";
            return request;
        } else {
            request.files.push_back(argument);
        }
    }
    // Counted after the loop, because IsSessionFile may open the files; help, version and a
    // refused option are answered without touching one. Two sessions together are refused as well
    // as a session beside a pattern.
    std::size_t sessions = 0;
    for (const std::string& file : request.files) {
        sessions += IsSessionFile(file) ? 1 : 0;
    }
    if (sessions > 0 && request.files.size() > 1) {
        request.action = StartRequest::Action::kRefuse;
        request.error = "a session opens alone: give one .lemvo file, or pattern files";
    }
    return request;
}

std::string StartUsageText() {
    return "Usage: lemvo [FILE…]\n"
           "       lemvo --help | --version\n"
           "\n"
           "Opens the Lemvo windows in the current directory, which holds the mineral list\n"
           "minerals.dat and the peak set files *.pks. Pattern files on the command line\n"
           "open in the pattern window as one sample's treatment series; a session file\n"
           "(.lemvo) restores its windows. The first start in an empty directory copies the\n"
           "sample minerals.dat and standard.pks there.\n"
           "\n"
           "  -h, --help     show this text and end\n"
           "      --version  show the program's version and end\n"
           "\n"
           "lemvo-cli does the same work on the command line; docs/help.md (in\n"
           "/usr/share/doc/lemvo) explains every window.\n";
}

// ExportAnalysisReport cuts the version out of this text: it relies on the first blank standing
// before the version and on one line end after it.
std::string StartVersionText() {
    return std::string("lemvo ") + LEMVO_VERSION + "\n";
}

bool IsSessionFile(const std::string& path) {
    // The extension decides without opening the file, so a missing "x.lemvo" is still a session
    // here. The comparison minds case; "X.LEMVO" has to pass the content test below.
    if (EndsWith(path, kSessionExtension)) {
        return true;
    }
    // What is no regular file is no session, and is not waited for: a FIFO
    // dropped on a window would hang the program.
    RegularFile file(path);
    char head[255] = {};
    const std::size_t have = file.Fill(head, sizeof head);
    // The view is limited to the bytes really read, as the buffer need not end in a zero. The
    // marker must lie wholly within them, with exactly one blank after the colon.
    return std::string_view(head, have).find("\"format\": \"lemvo-session\"") !=
           std::string_view::npos;
}

std::string CheckStartFile(const std::string& path) {
    const RegularFile file(path);
    return file.opened() ? "" : "cannot open " + Quoted(path) + ": " + file.error();
}

WorkingDirectoryNote PrepareWorkingDirectory(
    const std::filesystem::path& directory,
    const std::vector<std::filesystem::path>& sampleDirectories) {
    WorkingDirectoryNote note;
    note.directory = directory;
    for (const std::filesystem::path& folder : sampleDirectories) {
        // With an error code a missing or unreadable folder is passed over instead of throwing.
        // The mineral list alone decides; the peak set is not looked for here.
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / kMineralFileName, error)) {
            note.sampleDirectory = folder;
            break;
        }
    }
    if (IsEmptyDirectory(directory) && !note.sampleDirectory.empty()) {
        for (const char* name : {kMineralFileName, kDefaultPeakFileName}) {
            std::string bytes;
            // A sample that cannot be read is skipped without a note, so one without the other is
            // still copied. A failed write ends the copying.
            if (!ReadWhole(note.sampleDirectory / name, bytes)) {
                continue;
            }
            const WriteResult written = WriteFileAtomically((directory / name).string(), bytes);
            if (!written.ok) {
                note.copyError = written.error;
                break;
            }
            note.copied.emplace_back(name);
        }
    }
    // Looked up after the copying, so a list copied just now counts as present. A failing lookup
    // counts as missing.
    std::error_code error;
    note.mineralListMissing = !std::filesystem::exists(directory / kMineralFileName, error);
    return note;
}

std::string WorkingDirectoryMessage(const WorkingDirectoryNote& note) {
    const std::string folder = note.directory.string();
    if (!note.copied.empty()) {
        std::string names;
        for (std::size_t k = 0; k < note.copied.size(); ++k) {
            // Two copied names join as "minerals.dat" and "standard.pks", each in its quotes; a
            // single one stands alone.
            names += (k == 0 ? "" : " and ") + ("\"" + note.copied[k] + "\"");
        }
        return "Lemvo works on the files of the folder " + folder +
               ", which was empty. It copied the sample " + names +
               " there so that the mineral lists and the analysis have something to start "
               "with; they are yours to change.";
    }
    if (!note.mineralListMissing) {
        return "";
    }
    std::string text = "There is no mineral list \"" + std::string(kMineralFileName) + "\" in " +
                       folder + ", so both component lists stay empty.";
    if (!note.copyError.empty()) {
        text += " The sample files could not be copied there: " + note.copyError + ".";
    }
    if (!note.sampleDirectory.empty()) {
        text += " A sample mineral list is " + (note.sampleDirectory / kMineralFileName).string() +
                ": copy it there, or make one with Edit...";
    } else {
        text += " Make one with Edit...";
    }
    return text;
}

void SetStartPlan(StartPlan plan) {
    gStartPlan = std::move(plan);
}

std::optional<StartPlan> TakeStartPlan() {
    std::optional<StartPlan> plan = std::move(gStartPlan);
    // A moved-from optional still holds a value; without the reset a second call would return a
    // plan again.
    gStartPlan.reset();
    return plan;
}

void SetStartFiles(std::vector<std::string> files) {
    gStartFiles = std::move(files);
}

std::vector<std::string> TakeStartFiles() {
    std::vector<std::string> files = std::move(gStartFiles);
    // The state of a vector after a move is not specified, so it is emptied explicitly.
    gStartFiles.clear();
    return files;
}

}  // namespace lemvo
