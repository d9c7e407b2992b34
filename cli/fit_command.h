#pragma once

#include <string>

#include "cli/command.h"
#include "files/atomic_write.h"

namespace lemvo {

// lemvo-cli fit FILE.pks [--orders 1,2,5|all] [--d1 X] [--d2 Y] [-o OUT.pks] [--json]:
// the breadth-Q fit of a peak set file, as the analysis dialog computes it.
extern const CommandDefinition kFitCommand;

int RunFitCommand(const Arguments& args, std::ostream& out, std::ostream& err);

struct FitReportContent;

// Writes a report as a PDF file; lemvo-plot has one (it needs Qt).
using PdfReportWriter = WriteResult (*)(const FitReportContent& content, const std::string& path);

// The fit command with the writer of --report OUT.pdf; RunFitCommand passes
// none, since lemvo-cli hands such command lines to lemvo-plot. --report
// OUT.html needs no writer.
int RunFitCommandWithReports(const Arguments& args, std::ostream& out, std::ostream& err,
                             PdfReportWriter pdf);

// Whether a --report file name asks for a PDF (".pdf" in any case).
bool IsPdfReport(const Arguments& args);

}  // namespace lemvo
