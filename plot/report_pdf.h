#pragma once

#include <iosfwd>
#include <string>

#include "analysis/fit_report_document.h"
#include "files/atomic_write.h"

namespace lemvo {

struct Arguments;

// The fit report on one A4 page as PDF, with Qt's own PDF writer: the HTML of
// ComposeFitReportHtml laid out by the toolkit's text document, the plot drawn
// from its SVG. Written through the atomic writer.
WriteResult WritePdfReport(const FitReportContent& content, const std::string& path);

// lemvo-cli fit ... --report OUT.pdf, run in lemvo-plot.
int RunFitReportCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
