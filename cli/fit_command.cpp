#include "cli/fit_command.h"

#include <ostream>

#include "cli/analysis_report.h"
#include "cli/fit_report.h"
#include "cli/json_writer.h"
#include "cli/peak_input.h"
#include "model/breadth_q_fit.h"

namespace lemvo {

namespace {
constexpr auto kFitOptions = WithPeakOptions(std::array<OptionDefinition, 0>{});
}  // namespace

const CommandDefinition kFitCommand{
    "fit",       "fit FILE.pks [--orders 1,2,5|all] [--d1 X] [--d2 Y] [-o OUT.pks] [--json]",
    1,           1,
    kFitOptions, RunFitCommand};

int RunFitCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    AnalysisOptions options;
    if (const int status = ParseAnalysisOptions(args, options, err); status != kExitOk) {
        return status;
    }
    PeakInput input;
    if (const int status = LoadPeakInput(args, input, err); status != kExitOk) {
        return status;
    }
    const InstrumentCorrection correction = ApplyInstrumentCorrection(input, options, err);
    if (options.weighted) {
        if (const int status = CheckWeightsAvailable(input, err); status != kExitOk) {
            return status;
        }
    }
    DSpacingPair pair = input.pair;
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(pair, input.peaks, table, fit);
    const FitAnalysis analysis = AnalyseFit(input, table, fit, options);
    const double wavelength = options.wavelength.value;

    if (const int status = WritePeakOutput(args, input, pair, err); status != kExitOk) {
        return status;
    }
    if (options.table == AnalysisOptions::Table::kCsv) {
        WriteOrderTableCsv(out, analysis);
    } else if (args.Has("--json")) {
        JsonWriter json(out);
        json.BeginObject();
        json.Member("file", input.path);
        WriteFitMembers(json, input, pair, table, fit, wavelength);
        WriteAnalysisMembers(json, analysis, options);
        WriteInstrumentMembers(json, correction, options);
        json.EndObject();
        out << '\n';
    } else {
        WriteInstrumentText(out, correction, options);
        WriteFitTable(out, input, pair, table, fit, wavelength);
        if (options.table == AnalysisOptions::Table::kText) {
            out << '\n';
            WriteAnalysisText(out, analysis, options);
        } else {
            WriteWavelengthNote(out, options);
        }
    }
    return kExitOk;
}

}  // namespace lemvo
