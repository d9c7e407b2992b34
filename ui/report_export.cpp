#include "ui/report_export.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "analysis/fit_analysis.h"
#include "analysis/fit_report_document.h"
#include "files/peak_file.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "plot/report_pdf.h"
#include "statistics/line_statistics.h"
#include "statistics/order_table.h"

namespace lemvo {

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - end.size(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

WriteResult ExportAnalysisReport(const std::string& path, const Wavelength& wavelength) {
    const bool pdf = EndsWith(path, ".pdf");
    const bool html = EndsWith(path, ".html") || EndsWith(path, ".htm");
    if (!pdf && !html) {
        return WriteResult{false, kReportExtensionError};
    }
    AnalysisSettings options;
    options.wavelength = wavelength;
    FitReportContent content;
    content.file = CurrentPeakFileName;
    content.created = ReportTimestamp();
    content.pair = gDSpacingPair;
    content.fit = gBreadthQFit;
    content.analysis.statistics = ComputeFitStatistics(gBreadthQFit, wavelength.value);
    content.analysis.rows = BuildOrderTable(gPeakSet, gOrderQTable, content.analysis.statistics);
    content.options = &options;
    return pdf ? WritePdfReport(content, path)
               : WriteFileAtomically(path, ComposeFitReportHtml(content));
}

}  // namespace lemvo
