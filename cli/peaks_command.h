#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/peaks_report.h"
#include "model/anode.h"
#include "profile/pattern_input.h"
#include "statistics/instrument_profile.h"

namespace lemvo {

// lemvo-cli peaks FILE [--d1 X --d2 Y | --all] [--orders 1,2,5|all]
// [--breadth integral|fwhm] [--wavelength L] [--block N]
// [--instrument FILE | --instrument-breadth B] [-o OUT.pks]
// [--plot OUT.svg|png|pdf] [--report OUT.pdf|html] [--json]: finds and fits the basal peaks of a
// measured pattern, or every peak with --all, and shows the chosen breadths
// corrected for the instrument beside the measured ones.
extern const CommandDefinition kPeaksCommand;

int RunPeaksCommand(const Arguments& args, std::ostream& out, std::ostream& err);

struct PeaksRequest;

// What a run of peaks read and fitted, for the picture that --plot draws.
struct PeaksOutcome {
    PatternInput pattern;
    PeaksReport report;
    std::string sample;  // the file's sample name, where it gives one
};

// Runs the command line as RunPeaksCommand does and keeps, in `outcome`, the
// pattern and the report of a successful run (and in `request`, where given,
// the command line as checked).
int RunPeaks(const Arguments& args, std::ostream& out, std::ostream& err, PeaksOutcome& outcome,
             PeaksRequest* request = nullptr);

// The command line of peaks, checked.
struct PeaksRequest {
    std::string path;
    bool allPeaks = false;
    float d1 = 0.0f;
    float d2 = 0.0f;
    std::vector<int> orders;  // 1 ... 8 ascending; empty with --all
    BreadthChoice breadth = BreadthChoice::kIntegral;
    std::optional<Wavelength> wavelength;
    int block = 1;
    std::optional<std::string> output;  // -o
    std::optional<std::string> plot;    // --plot
    std::optional<std::string> report;  // --report
    bool json = false;
    std::optional<InstrumentProfile> instrument;  // --instrument, --instrument-breadth
    std::string instrumentSource;
    bool takePhasePeaks = false;  // --take-phase-peaks
    bool referenceLines = false;  // --reference-lines: draw them with --plot or --report
    bool fineTune = true;         // the report's Fine-tune; --no-fine-tune leaves it out
};

// The reference line table (reference_lines.dat of the current directory, else
// the installed one), each line of it that could not be read named on `err`
// as a note. Empty when `used` is false: a command line with nothing to fit.
std::vector<PhaseReflection> ProgramReferenceLines(std::ostream& err, bool used = true);

// Reads the options into `request`. Returns kExitOk, kExitUsage for a wrong
// option or kExitFailure for an instrument file that cannot be read, after
// writing the one-line message to `err`.
int ParsePeaksRequest(const Arguments& args, PeaksRequest& request, std::ostream& err);

// Searches and fits `pattern` as `request` asks, writes the -o peak set and the
// table or JSON. `report` receives what was reported (the picture draws it).
// Returns the exit code.
int RunPeaksOnPattern(const PeaksRequest& request, const PatternInput& pattern,
                      const std::string& wavelengthSource, PeaksReport& report, std::ostream& out,
                      std::ostream& err);

}  // namespace lemvo
