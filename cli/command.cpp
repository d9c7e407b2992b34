#include "cli/command.h"

#include <ostream>

#include "cli/display_text.h"

namespace lemvo {

int ReportError(std::ostream& err, std::string_view message, int exitCode) {
    err << kProgramName << ": " << message << '\n';
    return exitCode;
}

int ReportWriteFailure(std::ostream& err, const std::string& path, const std::string& reason) {
    std::string message = "cannot write " + Quoted(path);
    if (!reason.empty()) {
        message += ": " + reason;
    }
    return ReportError(err, message, kExitFailure);
}

}  // namespace lemvo
