#pragma once

#include <iosfwd>
#include <string>

#include "analysis/fit_analysis.h"
#include "cli/arguments.h"
#include "cli/json_writer.h"
#include "cli/peak_input.h"
#include "model/number_text.h"

namespace lemvo {

// The options of fit and refine that add to the windows' analysis without
// changing it (analysis/fit_analysis.h), and the per-order table on its own.
struct AnalysisOptions : AnalysisSettings {
    enum class Table { kNone, kCsv, kText } table = Table::kNone;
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

// Corrects the breadths of `input` for the instrument (CorrectForInstrument)
// and names on `err` each order the correction takes out of the fit or
// extrapolates. Does nothing without an instrument option.
InstrumentCorrection ApplyInstrumentCorrection(PeakInput& input, const AnalysisOptions& options,
                                               std::ostream& err);

// What fit and refine do before their fit: the analysis options, the peak
// input, its instrument correction and, for a weighted fit, the check that
// every used order has a breadth error. Returns kExitOk, or the status to end
// with after writing why to `err`.
int PrepareAnalysis(const Arguments& args, AnalysisOptions& options, PeakInput& input,
                    InstrumentCorrection& correction, std::ostream& err);

// The "instrument" object of the current JSON object (only when applied).
void WriteInstrumentMembers(JsonWriter& json, const InstrumentCorrection& correction,
                            const AnalysisOptions& options);

// The correction per order as a text table (only when applied).
void WriteInstrumentText(std::ostream& out, const InstrumentCorrection& correction,
                         const AnalysisOptions& options);

// The "statistics" object and the "table" array of the current JSON object.
void WriteAnalysisMembers(JsonWriter& json, const FitAnalysis& analysis,
                          const AnalysisOptions& options);

// The per-order table as CSV, a header with units first.
// A wavelength other than the default adds wavelength_A,wavelength_source.
void WriteOrderTableCsv(std::ostream& out, const FitAnalysis& analysis,
                        const AnalysisOptions& options);

// The per-order table and the statistics as aligned text.
void WriteAnalysisText(std::ostream& out, const FitAnalysis& analysis,
                       const AnalysisOptions& options);

// "Wavelength: Co Kα 1.79026 Å" and a line end, written only when it is not the
// default, since every output must say which wavelength it used.
void WriteWavelengthNote(std::ostream& out, const AnalysisOptions& options);

}  // namespace lemvo
