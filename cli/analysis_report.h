#pragma once

#include <iosfwd>
#include <string>

#include "cli/arguments.h"
#include "cli/json_writer.h"
#include "cli/peak_input.h"
#include "model/anode.h"
#include "model/breadth_q_fit.h"
#include "model/order_q.h"
#include "statistics/line_statistics.h"
#include "statistics/order_table.h"

namespace lemvo {

// The options of fit and refine that add to the specified analysis without
// changing it: the wavelength of the mean size and of the d column, the
// weighted fit, and the per-order table on its own.
struct AnalysisOptions {
    Wavelength wavelength;
    bool weighted = false;
    enum class Table { kNone, kCsv, kText } table = Table::kNone;
};

// Reads --wavelength, --weighted and --table. Returns kExitOk, or kExitUsage
// after writing the message to `err`.
int ParseAnalysisOptions(const Arguments& args, AnalysisOptions& options, std::ostream& err);

// Whether a weighted fit is possible for the input: every used order has a
// finite breadth standard error above 0. Returns kExitOk or kExitUsage after
// writing why not.
int CheckWeightsAvailable(const PeakInput& input, std::ostream& err);

// The statistics of one computed fit and its per-order table.
struct FitAnalysis {
    LineStatistics statistics;
    OrderTable rows;
};

FitAnalysis AnalyseFit(const PeakInput& input, const OrderQTable& table, const BreadthQFit& fit,
                       const AnalysisOptions& options);

// The "statistics" object and the "table" array of the current JSON object.
void WriteAnalysisMembers(JsonWriter& json, const FitAnalysis& analysis,
                          const AnalysisOptions& options);

// The per-order table as CSV, a header with units first.
void WriteOrderTableCsv(std::ostream& out, const FitAnalysis& analysis);

// The per-order table and the statistics as aligned text.
void WriteAnalysisText(std::ostream& out, const FitAnalysis& analysis,
                       const AnalysisOptions& options);

// "Wavelength: Co Kα 1.79026 Å" and a line end, written only when it is not the
// default, since every output must say which wavelength it used.
void WriteWavelengthNote(std::ostream& out, const AnalysisOptions& options);

// A number in the shortest form that reads back as the same double with at
// most `digits` significant digits, with a decimal point under any locale;
// "" for a value that is not finite.
std::string FormatCsvNumber(double value, int digits = 17);
// The shortest text that reads back as the same 32-bit float (of a value that
// is one); "" for a value that is not finite.
std::string FormatCsvFloat(double value);

}  // namespace lemvo
