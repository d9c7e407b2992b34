#include "cli/command.h"

#include <ostream>

namespace lemvo {

int ReportError(std::ostream& err, std::string_view message, int exitCode) {
    err << kProgramName << ": " << message << '\n';
    return exitCode;
}

}  // namespace lemvo
