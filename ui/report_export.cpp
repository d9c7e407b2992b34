#include "ui/report_export.h"

#include <string_view>

#include "analysis/fit_analysis.h"
#include "analysis/fit_report_document.h"
#include "files/peak_file.h"
#include "model/ascii_case.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "plot/report_pdf.h"
#include "statistics/line_statistics.h"
#include "statistics/order_table.h"

namespace lemvo {

WriteResult ExportAnalysisReport(const std::string& path, const Wavelength& wavelength,
                                 const AnalysisRecords& records) {
    const bool pdf = EndsWithNoCase(path, ".pdf");
    const bool html = EndsWithNoCase(path, ".html") || EndsWithNoCase(path, ".htm");
    if (!pdf && !html) {
        return WriteResult{false, kReportExtensionError};
    }
    AnalysisSettings options;
    options.wavelength = wavelength;
    FitReportContent content;
    content.file = records.PeakFileName();
    content.created = ReportTimestamp();
    content.pair = records.Pair();
    content.fit = records.Fit();
    content.analysis.statistics = ComputeFitStatistics(records.Fit(), wavelength.value);
    content.analysis.rows =
        BuildOrderTable(records.Peaks(), records.OrderQ(), content.analysis.statistics);
    content.options = &options;
    return pdf ? WritePdfReport(content, path)
               : WriteFileAtomically(path, ComposeFitReportHtml(content));
}

}  // namespace lemvo
