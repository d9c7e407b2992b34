#pragma once

#include <string>

#include "analysis/peak_origin.h"
#include "files/atomic_write.h"
#include "model/anode.h"
#include "ui/analysis_records.h"

namespace lemvo {

// "Export report…": the current analysis on one page — the peak set file, the
// date, D1, D2, the wavelength, the instrument correction (none in the
// window), the plot, the per-order table and the statistics — as PDF or HTML
// by the name's extension, with the same report builder as `lemvo-cli fit
// --report`. Written atomically; a name with another extension is refused.
// The analysis is that of `records`.
// `origin`: where the analysis' peaks came from, as the details view has it
// (nullptr: typed or from a file), for the warnings and the composition.
WriteResult ExportAnalysisReport(const std::string& path, const Wavelength& wavelength = {},
                                 const AnalysisRecords& records = ProgramAnalysisRecords(),
                                 const PeakOrigin* origin = nullptr);

inline constexpr const char* kReportExtensionError = "a report's name must end in .pdf or .html";

}  // namespace lemvo
