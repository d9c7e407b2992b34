/*
 * Declares and runs the q command, which computes the Q value of each order from two d-spacings.
 * Both operands are checked and stored before the computation, so a bad one ends the command with
 * nothing written to `out`.
 */
#include "cli/q_command.h"

#include <array>
#include <ostream>

#include "cli/common_options.h"
#include "cli/fit_report.h"
#include "cli/json_writer.h"
#include "model/order_q.h"

namespace lemvo {

namespace {

constexpr std::array<OptionDefinition, 1> kQOptions{{kJsonOption}};

}  // namespace

const CommandDefinition kQCommand{"q", "q D1 D2 [--json]", 2, 2, kQOptions, RunQCommand};

int RunQCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    DSpacingPair pair;
    // Lets the loop store operand 0 in D1 and operand 1 in D2. Both operands are read without a
    // count check, so the caller must supply two.
    float* targets[] = {&pair.D1, &pair.D2};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::optional<float> value = ParseNumberArgument(args.operands[i]);
        // "14,2" would read as 14; the text itself stays out of the message,
        // which then holds no number written with a comma.
        if (HasDecimalComma(args.operands[i])) {
            // Comes before the test for a missing value, so a decimal comma gets this message
            // whether or not the text could be parsed.
            return ReportError(err,
                               std::string(i == 0 ? "D1" : "D2") +
                                   " is written with a decimal comma (the decimal separator is "
                                   "'.')",
                               kExitUsage);
        }
        if (!value) {
            return ReportError(err,
                               std::string(i == 0 ? "D1" : "D2") + " must be a number, not '" +
                                   args.operands[i] + "'",
                               kExitUsage);
        }
        *targets[i] = *value;
    }
    const OrderFloats q = ComputeOrderQ(pair.D1, pair.D2);
    if (args.Has("--json")) {
        JsonWriter json(out);
        json.BeginObject();
        WriteQMembers(json, pair, q);
        json.EndObject();
        out << '\n';
    } else {
        WriteQTable(out, pair, q);
    }
    return kExitOk;
}

}  // namespace lemvo
