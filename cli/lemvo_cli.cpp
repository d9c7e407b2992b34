/*
 * Takes a command line from its first word to an exit code. RunLemvoCli answers help and version
 * requests itself, looks the command up in the table behind Commands, parses the remaining words
 * by that command's options and checks them for conflicts. Only then does it run the command, or
 * pass it to the picture runner if it draws. The usage and help texts are built from the same
 * command definitions, so a command added to the table appears in both.
 */
#include "cli/lemvo_cli.h"

#include <array>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "cli/batch_command.h"
#include "cli/fit_command.h"
#include "cli/instrument_command.h"
#include "cli/minerals_command.h"
#include "cli/output_check.h"
#include "cli/pattern_command.h"
#include "cli/peaks_command.h"
#include "cli/q_command.h"
#include "cli/refine_command.h"
#include "files/display_text.h"
#ifdef LEMVO_CLI_PLOT
#include "cli/plot_command.h"
#endif

namespace lemvo {

namespace {

// Every command takes these besides its own table (AsksForHelp).
constexpr std::array<OptionDefinition, 1> kHelpOptions{{
    {"-h, --help", false, {}, "print this help"},
}};

// Matches the whole name exactly, so abbreviations are not accepted; null means no such command.
const CommandDefinition* FindCommand(std::string_view name) {
    for (const CommandDefinition* command : Commands()) {
        if (command->name == name) {
            return command;
        }
    }
    return nullptr;
}

// Looks at the bare words before they are parsed, without knowing which of them are values of
// options. The search ends at "--", so in `pattern -- -h` the -h is no request for help.
bool AsksForHelp(std::span<const std::string> words) {
    for (const std::string& word : words) {
        if (word == "--") {
            return false;
        }
        if (word == "--help" || word == "-h") {
            return true;
        }
    }
    return false;
}

}  // namespace

std::span<const CommandDefinition* const> Commands() {
    // Static because the returned span only points at the array, which must outlive the call. It
    // holds addresses and not copies, so it does not depend on the definitions in other source
    // files being initialized first.
    static const std::array kCommands{
        &kQCommand,          &kFitCommand,     &kRefineCommand, &kMineralsCommand,
        &kInstrumentCommand, &kPatternCommand, &kPeaksCommand,  &kBatchCommand,
#ifdef LEMVO_CLI_PLOT
        &kPlotCommand,
#endif
    };
    return kCommands;
}

std::string UsageText() {
    std::string text = "Usage:\n";
    // The synopsis lines come first and the option lists last, with the general notes between
    // them, so the command table is walked twice.
    for (const CommandDefinition* command : Commands()) {
        text += "  ";
        text += kProgramName;
        text += ' ';
        text += command->synopsis;
        text += '\n';
    }
    text += "  ";
    text += kProgramName;
    text += " --help | --version\n";
    // Adjacent literals join into one string, which lets the #ifdef take out the plot lines in the
    // middle. The semicolon must therefore stay on the last line, outside the conditional part.
    text +=
        "\n"
        "A FILE of - is standard input (read whole); an output file of - is standard\n"
        "output, which then holds that file alone.\n"
        "D1, D2, X and Y are d-spacings in Å. --orders takes \"all\" or a comma list of\n"
        "orders 1 to 8 and replaces the orders the file selects. -o writes the peak set\n"
        "with the resulting D1 and D2. --json prints one JSON object; a byte of a file\n"
        "name that is no UTF-8 is written there as \\udcXX (the surrogate escape of\n"
        "byte XX), so the name reads back as the same bytes.\n"
        "fit and refine also take --wavelength L|Cu|Co|Fe|Cr|Mo (Å or an anode's K-alpha\n"
        "mean; the default is Cu 1.541838), --weighted (breadths with standard errors)\n"
        "and --table csv|text (the per-order table and the statistics), and\n"
        "--instrument FILE.instrument or --instrument-breadth B (the breadths corrected\n"
        "for the instrument before the fit). fit --report OUT.html|pdf writes a one-page\n"
        "report; refine --surface OUT.csv writes R over the searched grid (d1_A,d2_A,R).\n"
#ifdef LEMVO_CLI_PLOT
        "plot draws the analysis window's breadth-Q picture into OUT (SVG, PNG or PDF by\n"
        "the extension), N pixels wide (default 500).\n"
#endif
        "pattern reads a measured pattern (Bruker RAW/UXD, XRDML, Philips RD/UDF, Rigaku\n"
        "DAT, Sietronics CPI, CSV or two-column text, also gzip/bzip2) and shows what it\n"
        "holds; --block picks a scan of several, counted from 1.\n"
        "peaks finds and fits the basal peaks of a measured pattern FILE where D1 and D2\n"
        "predict them (--all: every peak above the noise); --breadth chooses what -o\n"
        "writes as the breadth (default integral); --wavelength L|Cu|... replaces the\n"
        "file's radiation (a number is one line, an anode its K-alpha pair); --block\n"
        "as for pattern; --plot OUT draws the pattern with the fits (SVG, PNG or PDF).\n"
        "peaks --instrument FILE or --instrument-breadth B corrects the FWHM for the\n"
        "instrument with each peak's own eta (an integral breadth is that of the\n"
        "corrected profile) and shows it beside the measured one; -o then writes the\n"
        "corrected breadths, and an order with nothing left stays empty.\n"
        "batch takes a pattern's mean size at the file's own wavelength where it names\n"
        "one and --wavelength is not given.\n"
        "A wavelength must lie within 0.1 to 3 Å: X-ray tubes give 0.56 (Ag) to\n"
        "2.29 Å (Cr), synchrotrons reach 0.1 Å, and air absorbs beyond 3 Å, so any\n"
        "other value is a slip or a wrong unit (1.54e-10 m, 154 pm) and is refused.\n"
        "\n"
        "Exit status: 0 done, 1 unreadable file, failed write or refused refinement,\n"
        "2 wrong command line.\n";
    for (const CommandDefinition* command : Commands()) {
        text += "\nOptions of ";
        text += command->name;
        text += ":\n";
        text += CommandOptionsText(*command);
    }
    return text;
}

std::string CommandOptionsText(const CommandDefinition& command) {
    // The help option is added here because it is in no command's own table; ParseArguments is
    // given command->options alone.
    std::string text = OptionHelpText(command.options) + OptionHelpText(kHelpOptions);
    if (!command.notes.empty()) {
        text += '\n';
        text += command.notes;
    }
    return text;
}

std::string CommandHelpText(const CommandDefinition& command) {
    return "Usage: " + std::string(kProgramName) + ' ' + std::string(command.synopsis) +
           "\n\nOptions:\n" + CommandOptionsText(command);
}

// The checks run from cheap to specific, and each one that fails returns kExitUsage before the
// command has run, so a wrong command line leaves no output file behind.
int RunLemvoCli(std::span<const std::string> words, std::ostream& out, std::ostream& err,
                PictureRunner pictures) {
    const std::string hint = std::string(" (try '") + std::string(kProgramName) + " --help')";
    if (words.empty()) {
        return ReportError(err, "missing command" + hint, kExitUsage);
    }
    const std::string& name = words[0];
    // These words count as requests only in first place, where they are tested before the command
    // names; a command called "help" could not be reached.
    if (name == "--help" || name == "-h" || name == "help") {
        out << UsageText();
        return kExitOk;
    }
    if (name == "--version") {
        out << kProgramName << ' ' << LEMVO_VERSION << '\n';
        return kExitOk;
    }
    const CommandDefinition* command = FindCommand(name);
    if (command == nullptr) {
        return ReportError(err, "unknown command '" + name + "'" + hint, kExitUsage);
    }
    const std::span<const std::string> rest = words.subspan(1);
    // Must come before ParseArguments, or a command that needs an operand would answer `instrument
    // --help` with an error about the missing file.
    if (AsksForHelp(rest)) {
        out << CommandHelpText(*command);
        return kExitOk;
    }
    Arguments args;
    std::string error;
    if (!ParseArguments(rest, command->options, command->minOperands, command->maxOperands, args,
                        error)) {
        return ReportError(err,
                           std::string(command->name) + ": " + error +
                               " (usage: " + std::string(kProgramName) + " " +
                               std::string(command->synopsis) + ")",
                           kExitUsage);
    }
    // A returned text describes the conflict; no value means the outputs can stand together.
    if (const std::optional<std::string> clash = FindOutputClash(command->name, args)) {
        return ReportError(err, std::string(command->name) + ": " + *clash, kExitUsage);
    }
    // The d-spacing options of every command read as the edit fields do, but a
    // decimal comma is refused as --wavelength refuses it.
    for (const char* name : {"--d1", "--d2"}) {
        // An option that was not given has no value and passes. With `--d1 3,34` the command ends
        // here with exit status 2, before any file is read.
        if (const std::optional<std::string> value = args.Value(name);
            value && HasDecimalComma(*value)) {
            return ReportError(err,
                               "option " + Quoted(name) + ": d-spacing " + Quoted(*value) +
                                   " is not wholly a number (the decimal separator is '.')",
                               kExitUsage);
        }
    }
    // A null function means the command never draws. Otherwise the answer depends on the
    // arguments, so the same command can draw on one line and run in place on another.
    if (command->drawsPicture != nullptr && command->drawsPicture(args)) {
        // A command line that draws writes its files by name.
        for (const char* option : {"-o", "--plot", "--report"}) {
            // A missing option compares unequal to "-", so only one that was given as "-" is
            // refused.
            if (args.Value(option) == "-") {
                return ReportError(err,
                                   "option " + Quoted(option) +
                                       " needs a file name: a command line that draws a picture "
                                       "or a PDF writes no file to standard output",
                                   kExitUsage);
            }
        }
        // The runner gets the words as typed, command name included, beside the parsed arguments,
        // so it can pass the command line on whole. Its return value becomes the exit code.
        return pictures(*command, words, args, out, err);
    }
    // A file written to standard output stands there alone.
    if (WritesFileToStandardOutput(args)) {
        // The command runs as usual, but its results go into a buffer that is dropped on return,
        // so they cannot mix with the file on standard output. Messages still reach `err`, and the
        // exit code is kept.
        std::ostringstream results;
        return command->run(args, results, err);
    }
    return command->run(args, out, err);
}

}  // namespace lemvo
