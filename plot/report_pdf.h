#pragma once

#include <iosfwd>
#include <string>

#include "analysis/fit_report_document.h"
#include "files/atomic_write.h"

namespace lemvo {

struct Arguments;
class Metafile;

// The fit report on one A4 page as PDF, with Qt's own PDF writer: the HTML of
// ComposeFitReportHtml laid out by the toolkit's text document, the pictures
// drawn in their places as lines and text (not as images), so that the page
// prints sharp and its words can be found and copied: the fit from its SVG,
// the pattern (when `diffractogram` is given) from its recording. Written
// through the atomic writer.
WriteResult WritePdfReport(const FitReportContent& content, const std::string& path,
                           const Metafile* diffractogram = nullptr);

// The report's HTML for a page with the diffractogram of `diffractogram`
// (nullptr: none) inline.
std::string ComposeReportHtmlWithPattern(const FitReportContent& content,
                                         const Metafile* diffractogram);

// The report as PDF or HTML by the extension of `path` (".pdf", ".html" or
// ".htm", any case); false with the reason for another one.
WriteResult WriteReport(const FitReportContent& content, const std::string& path,
                        const Metafile* diffractogram);

// lemvo-cli fit ... --report OUT.pdf, run in lemvo-plot.
int RunFitReportCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
