#include "cli/command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <ostream>

#include "files/display_text.h"

namespace lemvo {

int ReportError(std::ostream& err, std::string_view message, int exitCode) {
    // Names and file texts in a message are shown escaped, so one error
    // stays one line and cannot drive the terminal.
    err << kProgramName << ": " << ToDisplayText(message) << '\n';
    return exitCode;
}

int ReportReadFailure(std::ostream& err, std::string_view what, const std::string& path,
                      const TextReader& reader) {
    // A file that failed part way was opened: reading it is what failed.
    if (reader.readFailed()) {
        return ReportError(err,
                           "cannot read " + std::string(what) + " " + Quoted(path) + ": " +
                               reader.ReadFailureReason(),
                           kExitFailure);
    }
    // A name of the wrong kind is refused before a byte is read; any other
    // failure is the system refusing to open it.
    const TextReader::OpenFailure failure = reader.openFailure();
    const bool looked = failure == TextReader::OpenFailure::kDirectory ||
                        failure == TextReader::OpenFailure::kNotRegular;
    return ReportError(err,
                       "cannot " + std::string(looked ? "read" : "open") + " " + std::string(what) +
                           " " + Quoted(path) + ": " + reader.OpenFailureReason(),
                       kExitFailure);
}

namespace {

WriteResult WriteToDescriptor(int fd, std::string_view bytes) {
    WriteResult result;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            result.error = n < 0 ? std::strerror(errno) : "nothing could be written";
            return result;
        }
        done += static_cast<std::size_t>(n);
    }
    result.ok = true;
    return result;
}

}  // namespace

namespace {

// How WriteOutputFile writes a target.
enum class OutputWay { kStandardOutput, kStream, kInPlace, kSave };

// The way for `path`, and for kStream the descriptor written through.
OutputWay WayOfOutput(const std::string& path, int& fd) {
    if (path == "-") {
        fd = STDOUT_FILENO;
        return OutputWay::kStandardOutput;
    }
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0) {
        for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
            struct stat info {};
            if (::fstat(stream, &info) == 0 && info.st_dev == target.st_dev &&
                info.st_ino == target.st_ino) {
                fd = stream;
                return OutputWay::kStream;
            }
        }
        if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode) || S_ISSOCK(target.st_mode)) {
            return OutputWay::kInPlace;
        }
    }
    return OutputWay::kSave;
}

}  // namespace

WriteResult WriteOutputFile(const std::string& path, std::string_view bytes) {
    // What the command printed before comes first.
    std::cout.flush();
    int stream = -1;
    switch (WayOfOutput(path, stream)) {
        case OutputWay::kStandardOutput:
        case OutputWay::kStream:
            return WriteToDescriptor(stream, bytes);
        case OutputWay::kInPlace: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                return WriteResult{false, std::strerror(errno)};
            }
            WriteResult result = WriteToDescriptor(fd, bytes);
            if (::close(fd) != 0 && result.ok) {
                result = WriteResult{false, std::strerror(errno)};
            }
            return result;
        }
        case OutputWay::kSave:
            break;
    }
    return WriteFileAtomically(path, bytes);
}

WriteResult CheckOutputFile(const std::string& path) {
    int stream = -1;
    switch (WayOfOutput(path, stream)) {
        case OutputWay::kStandardOutput:
        case OutputWay::kStream:
            return WriteResult{true, {}};
        case OutputWay::kInPlace:
            // Opening a FIFO would wait for its reader; its mode says enough.
            if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
                return WriteResult{false, std::strerror(errno)};
            }
            return WriteResult{true, {}};
        case OutputWay::kSave:
            break;
    }
    return CheckFileMayBeSaved(path);
}

int CheckOutputFiles(const std::vector<std::string>& paths, std::ostream& err) {
    for (const std::string& path : paths) {
        if (const WriteResult checked = CheckOutputFile(path); !checked.ok) {
            return ReportWriteFailure(err, path, checked.error);
        }
    }
    return kExitOk;
}

bool WritesFileToStandardOutput(const Arguments& args) {
    for (const char* option : {"-o", "--surface", "--report"}) {
        if (args.Value(option) == "-") {
            return true;
        }
    }
    return false;
}

int ReportWriteFailure(std::ostream& err, const std::string& path, const std::string& reason) {
    std::string message = "cannot write " + Quoted(path);
    if (!reason.empty()) {
        message += ": " + reason;
    }
    return ReportError(err, message, kExitFailure);
}

}  // namespace lemvo
