#include "cli/command.h"

#include <cstring>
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
    std::string reason;
    std::string verb = "read";
    switch (reader.openFailure()) {
        case TextReader::OpenFailure::kDirectory:
            reason = "it is a directory";
            break;
        case TextReader::OpenFailure::kNotRegular:
            reason = "it is not a regular file";
            break;
        case TextReader::OpenFailure::kSystem:
        case TextReader::OpenFailure::kNone:
            verb = "open";
            reason = std::strerror(reader.openError());
            break;
    }
    return ReportError(
        err, "cannot " + verb + " " + std::string(what) + " " + Quoted(path) + ": " + reason,
        kExitFailure);
}

int ReportWriteFailure(std::ostream& err, const std::string& path, const std::string& reason) {
    std::string message = "cannot write " + Quoted(path);
    if (!reason.empty()) {
        message += ": " + reason;
    }
    return ReportError(err, message, kExitFailure);
}

}  // namespace lemvo
