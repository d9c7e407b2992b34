#include "cli/fit_command.h"

#include <ostream>

#include "cli/fit_report.h"
#include "cli/json_writer.h"
#include "cli/peak_input.h"
#include "model/breadth_q_fit.h"

namespace lemvo {

const CommandDefinition kFitCommand{
    "fit",
    "fit FILE.pks [--orders 1,2,5|all] [--d1 X] [--d2 Y] [-o OUT.pks] [--json]",
    1,
    1,
    kPeakOptions,
    RunFitCommand};

int RunFitCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    PeakInput input;
    if (const int status = LoadPeakInput(args, input, err); status != kExitOk) {
        return status;
    }
    DSpacingPair pair = input.pair;
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(pair, input.peaks, table, fit);

    if (const int status = WritePeakOutput(args, input, pair, err); status != kExitOk) {
        return status;
    }
    if (args.Has("--json")) {
        JsonWriter json(out);
        json.BeginObject();
        json.Member("file", input.path);
        WriteFitMembers(json, input, pair, table, fit);
        json.EndObject();
        out << '\n';
    } else {
        WriteFitTable(out, input, pair, table, fit);
    }
    return kExitOk;
}

}  // namespace lemvo
