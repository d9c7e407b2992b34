/*
 * Finds the drawing helper, runs it as a child process and passes on its output and exit status.
 * The search tries the program's own directory first and PATH second. The child's standard output
 * and standard error each go into a pipe, which the parent copies into the caller's streams. The
 * order matters: spawn, close the parent's write ends, read both pipes to their end, then wait for
 * the child.
 */
#include "cli/picture_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <vector>

extern char** environ;

namespace lemvo {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // Directories can pass the X_OK test too, so the path must also be a regular file. stat
    // follows symbolic links, so a link to an executable counts.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> HelperBesideProgram() {
    std::error_code error;
    // The link names the running program's real file, so starting lemvo-cli through a symbolic
    // link elsewhere still finds the helper beside the real one. If the link cannot be read, the
    // search goes on to PATH.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    const std::string helper = (program.parent_path() / kPictureHelperName).string();
    if (!IsExecutableFile(helper)) {
        return std::nullopt;
    }
    return helper;
}

// Empty entries of PATH would mean the working directory, where a peak set's
// folder could plant a program: they are skipped.
std::optional<std::string> HelperOnPath() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    const std::string_view entries(path);
    std::size_t start = 0;
    // With "/a::/b" (length 6) the entries are 0 to 2, an empty one at 3, and 4 to 6; start then
    // becomes 7 and the loop ends.
    while (start <= entries.size()) {
        std::size_t end = entries.find(':', start);
        if (end == std::string_view::npos) {
            end = entries.size();
        }
        const std::string_view dir = entries.substr(start, end - start);
        if (!dir.empty()) {
            std::string helper(dir);
            helper += '/';
            helper += kPictureHelperName;
            if (IsExecutableFile(helper)) {
                return helper;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

// A pipe whose read end the parent keeps and whose write end becomes the
// child's `target` descriptor.
struct Pipe {
    int read = -1;
    int write = -1;
};

bool OpenPipe(Pipe& pipe) {
    std::array<int, 2> ends{};
    // O_CLOEXEC closes these descriptors in the child when the helper starts; the copies made by
    // dup2 do not carry the flag and stay open.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return false;
    }
    pipe.read = ends[0];
    pipe.write = ends[1];
    return true;
}

void Close(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        // Marks the descriptor as closed, so a second call does nothing.
        fd = -1;
    }
}

// Copies both pipes into their streams until the child has closed both, so
// neither pipe can fill up while the other one is waited on.
void CopyOutput(Pipe& out, Pipe& err, std::ostream& outStream, std::ostream& errStream) {
    std::array<pollfd, 2> fds{{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
    std::array<std::ostream*, 2> streams{&outStream, &errStream};
    std::array<char, 4096> buffer{};
    int open = 2;
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // poll ignores a negative descriptor and sets its revents to 0, so a finished pipe is
            // skipped while the other is still read.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            // Any event leads to a read, also a hang-up: bytes left in the pipe come first, and a
            // count of 0 then marks its end.
            const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (count > 0) {
                streams[i]->write(buffer.data(), count);
            } else if (count == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    Close(out.read);
    Close(err.read);
}

// How a failure to draw begins: "cannot plot: ", or for a peak fit the
// picture or report it was asked for, since "cannot peaks" says nothing.
std::string CannotText(const CommandDefinition& command, const Arguments& args) {
    if (command.name == "peaks") {
        return args.Has("--report") ? "cannot write the report: " : "cannot draw the fit: ";
    }
    return "cannot " + std::string(command.name) + ": ";
}

}  // namespace

std::optional<std::string> FindPictureHelper() {
    if (std::optional<std::string> helper = HelperBesideProgram()) {
        return helper;
    }
    return HelperOnPath();
}

int RunPictureHelper(const CommandDefinition& command, std::span<const std::string> words,
                     const Arguments& args, std::ostream& out, std::ostream& err) {
    const std::string what = CannotText(command, args);
    const std::optional<std::string> helper = FindPictureHelper();
    if (!helper) {
        return ReportError(err,
                           what + "its helper '" + std::string(kPictureHelperName) +
                               "' is neither beside lemvo-cli nor on PATH",
                           kExitFailure);
    }
    std::vector<std::string> argvText{std::string(kPictureHelperName)};
    argvText.insert(argvText.end(), words.begin(), words.end());
    // The pointers refer to the strings in argvText, which must not change or go away before the
    // spawn.
    std::vector<char*> argv;
    for (std::string& word : argvText) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    Pipe outPipe;
    Pipe errPipe;
    if (!OpenPipe(outPipe) || !OpenPipe(errPipe)) {
        // Saved first, because closing a descriptor may change errno.
        const int error = errno;
        Close(outPipe.read);
        Close(outPipe.write);
        return ReportError(err, what + std::strerror(error), kExitFailure);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe.write, STDERR_FILENO);
    pid_t child = 0;
    // posix_spawn returns its error number instead of setting errno, so the message below is made
    // from `spawned`.
    const int spawned =
        posix_spawn(&child, helper->c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends before reading: while one is open, the pipe never
    // reports its end and CopyOutput would wait forever.
    Close(outPipe.write);
    Close(errPipe.write);
    if (spawned != 0) {
        Close(outPipe.read);
        Close(errPipe.read);
        return ReportError(err, what + "cannot start '" + *helper + "': " + std::strerror(spawned),
                           kExitFailure);
    }
    // Read before waiting: a child with more output than a pipe holds would block on writing and
    // never exit.
    CopyOutput(outPipe, errPipe, out, err);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return ReportError(err, what + std::strerror(errno), kExitFailure);
        }
    }
    if (WIFEXITED(status)) {
        // The helper's own status is passed on unchanged, without a further message here.
        return WEXITSTATUS(status);
    }
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return ReportError(err,
                       what + "'" + *helper + "' ended by signal " + std::to_string(signal) + " (" +
                           strsignal(signal) + ")",
                       kExitFailure);
}

}  // namespace lemvo
