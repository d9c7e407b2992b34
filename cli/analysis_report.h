#pragma once

#include <iosfwd>
#include <string>

#include "cli/arguments.h"
#include "cli/json_writer.h"
#include "cli/peak_input.h"
#include "model/anode.h"
#include "model/breadth_q_fit.h"
#include "model/order_q.h"
#include "statistics/instrument_profile.h"
#include "statistics/line_statistics.h"
#include "statistics/order_table.h"

namespace lemvo {

// The options of fit and refine that add to the windows' analysis without
// changing it: the wavelength of the mean size and of the d column, the
// weighted fit, and the per-order table on its own.
struct AnalysisOptions {
    Wavelength wavelength;
    bool weighted = false;
    enum class Table { kNone, kCsv, kText } table = Table::kNone;
    // --instrument FILE or --instrument-breadth B: the breadths are corrected
    // for the instrument before the fit.
    std::optional<InstrumentProfile> instrument;
    std::string instrumentSource;  // the file, or "constant"
};

// The instrument correction of one input, per order 1 ... 8.
struct InstrumentCorrection {
    bool applied = false;
    std::array<CorrectedBreadth, kOrderCount + 1> orders{};
};

// Reads --wavelength, --weighted, --table, --instrument and
// --instrument-breadth. Returns kExitOk, kExitUsage for a wrong option, or
// kExitFailure for an instrument file that cannot be read, after writing the
// message to `err`.
int ParseAnalysisOptions(const Arguments& args, AnalysisOptions& options, std::ostream& err);

// Whether a weighted fit is possible for the input: every used order has a
// finite breadth standard error above 0. Returns kExitOk or kExitUsage after
// writing why not.
int CheckWeightsAvailable(const PeakInput& input, std::ostream& err);

// Replaces the breadths of `input` by their instrument-corrected values. An
// order whose breadth the correction leaves without a positive remainder is
// taken out of the fit and named on `err`, as is a position outside the
// standard's range. Each order's own η is used where the input has one.
// Does nothing without an instrument option.
InstrumentCorrection ApplyInstrumentCorrection(PeakInput& input, const AnalysisOptions& options,
                                               std::ostream& err);

// The "instrument" object of the current JSON object (only when applied).
void WriteInstrumentMembers(JsonWriter& json, const InstrumentCorrection& correction,
                            const AnalysisOptions& options);

// The correction per order as a text table (only when applied).
void WriteInstrumentText(std::ostream& out, const InstrumentCorrection& correction,
                         const AnalysisOptions& options);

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
