#pragma once

#include <array>
#include <iosfwd>

#include "analysis/peak_input.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/common_options.h"

namespace lemvo {

// The options that fit and refine share.
inline constexpr std::array<OptionDefinition, 10> kPeakOptions{{
    kOrdersOption,
    kD1Option,
    kD2Option,
    {"-o", true, "OUT.pks", "write the peak set with the resulting D1 and D2 (- standard output)"},
    kJsonOption,
    // Beside the windows' analysis (cli/analysis_report.h).
    kWavelengthOption,
    kWeightedOption,
    kTableOption,
    kInstrumentOption,
    kInstrumentBreadthOption,
}};

// kPeakOptions and the options one command adds.
template <std::size_t N>
constexpr std::array<OptionDefinition, kPeakOptions.size() + N> WithPeakOptions(
    const std::array<OptionDefinition, N>& more) {
    std::array<OptionDefinition, kPeakOptions.size() + N> all{};
    for (std::size_t i = 0; i < kPeakOptions.size(); ++i)
        all[i] = kPeakOptions[i];
    for (std::size_t i = 0; i < N; ++i)
        all[kPeakOptions.size() + i] = more[i];
    return all;
}

// Reads operand 1 (FILE.pks) into `input`: the 18 line texts, the values by the
// number reader, the selection derived from them; then --orders replaces the
// selection and --d1/--d2 the d-spacings. A wrong option value is a usage fault
// (exit 2), a file that cannot be opened a failure (exit 1): the tool does not
// present the zeros of a missing file as results. Returns kExitOk or the exit
// code after writing the message to `err`.
int LoadPeakInput(const Arguments& args, PeakInput& input, std::ostream& err);

// Writes the peak set (the 16 position and breadth texts as read, D1 and D2 of
// `pair`) to the -o file, if one was given, through the atomic write. Returns
// kExitOk or kExitFailure after writing the message to `err`.
int WritePeakOutput(const Arguments& args, const PeakInput& input, const DSpacingPair& pair,
                    std::ostream& err);

}  // namespace lemvo
