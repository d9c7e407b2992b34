/*
 * Fills a PeakInput from the command line and its first operand, and writes the peak set back to
 * the -o file. LoadPeakInput checks the option values, asks DetectFileKind what the operand is,
 * and then reads a peak set itself, hands a peak table to LoadPeakTableInput, or refuses the file
 * with a reason. Option values are laid over the file's values last. WritePeakOutput relies on the
 * line texts that loading left in the input.
 */
#include "cli/peak_input.h"

#include <ostream>

#include "analysis/file_kind.h"
#include "cli/peak_table_input.h"
#include "files/display_text.h"
#include "files/text_reader.h"

namespace lemvo {

namespace {

// Reads a --d1/--d2 value; false after reporting a text that is no number.
bool ReadDSpacingOption(const Arguments& args, std::string_view name, float& target,
                        std::ostream& err) {
    // An option that is not given counts as success and leaves `target` as it was.
    const std::optional<std::string> text = args.Value(name);
    if (!text) {
        return true;
    }
    const std::optional<float> value = ParseNumberArgument(*text);
    if (!value) {
        ReportError(err, "option " + Quoted(name) + " needs a number, not " + Quoted(*text),
                    kExitUsage);
        return false;
    }
    target = *value;
    return true;
}

}  // namespace

int LoadPeakInput(const Arguments& args, PeakInput& input, std::ostream& err) {
    // Clears what an earlier load left, so no old value survives a return on an error. The path is
    // set at once because the messages and the table reader take it from `input`.
    input = PeakInput{};
    input.path = args.operands.at(0);

    // Check every option before touching the file: usage faults come first.
    std::optional<OrderFlags> orders;
    if (const std::optional<std::string> text = args.Value("--orders")) {
        orders = ParseOrderList(*text);
        if (!orders) {
            return ReportError(err,
                               "option '--orders' needs \"all\" or a comma list of orders 1 to 8, "
                               "not " +
                                   Quoted(*text),
                               kExitUsage);
        }
    }
    float d1 = 0.0f;
    float d2 = 0.0f;
    // The second option is not read once the first has failed, so one message is written even if
    // both are wrong.
    if (!ReadDSpacingOption(args, "--d1", d1, err) || !ReadDSpacingOption(args, "--d2", d2, err)) {
        return kExitUsage;
    }
    if (const std::optional<std::string> out = args.Value("-o"); out && out->empty()) {
        return ReportError(err, "option '-o' needs a file name", kExitUsage);
    }

    // Peak lists of other programs are read beside the peak set files; a
    // measured pattern is no peak set.
    const FileKindResult kind = DetectFileKind(input.path);
    switch (kind.kind) {
        case FileKind::kPeakTable:
            return LoadPeakTableInput(args, input, orders, err);
        case FileKind::kRefused:
            return ReportError(err, "cannot read " + Quoted(input.path) + ": " + kind.reason,
                               kExitFailure);
        case FileKind::kPattern:
            // A table error means the file was also tried as a peak table; that reason is passed
            // on with the pattern as a mere possibility, while the message below states it as a
            // fact.
            if (!kind.tableError.empty()) {
                return ReportError(err,
                                   "cannot read peak table " + Quoted(input.path) + ": " +
                                       kind.tableError + " (a measured pattern? " +
                                       PatternGivenForPeaksText() + ")",
                                   kExitFailure);
            }
            return ReportError(err,
                               Quoted(input.path) + " is a measured pattern" +
                                   (kind.scanRows ? " (2θ in even steps with counts)" : "") + ": " +
                                   PatternGivenForPeaksText(),
                               kExitFailure);
        case FileKind::kPeakSet:
            break;
    }
    TextReader reader = TextReader::OpenFile(input.path);
    if (!reader.opened()) {
        return ReportReadFailure(err, "peak set file", input.path, reader);
    }
    input.lines = ReadPeakLines(reader);
    // Opening can succeed and reading still fail, so this is asked after the lines are read and
    // before their values are used.
    if (reader.readFailed()) {
        return ReportReadFailure(err, "peak set file", input.path, reader);
    }
    ApplyPeakFileLines(input.lines, input.peaks, input.pair);

    // Must follow ApplyPeakFileLines, which sets the peaks and the pair from the file and would
    // otherwise overwrite the options.
    if (orders) {
        input.peaks.selected = *orders;
    }
    // Tests for the option and not for a nonzero value: `--d1 0` replaces the file's D1 with 0,
    // while no --d1 keeps it.
    if (args.Has("--d1")) {
        input.pair.D1 = d1;
    }
    if (args.Has("--d2")) {
        input.pair.D2 = d2;
    }
    return kExitOk;
}

int WritePeakOutput(const Arguments& args, const PeakInput& input, const DSpacingPair& pair,
                    std::ostream& err) {
    const std::optional<std::string> path = args.Value("-o");
    if (!path) {
        return kExitOk;
    }
    // Copies the texts as read instead of formatting the parsed values, so positions and breadths
    // do not change by rounding; D1 and D2 alone come from `pair`.
    PeakFieldTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = input.lines[i];
    }
    const WriteResult result = WriteOutputFile(*path, ComposePeakFileText(texts, pair.D1, pair.D2));
    if (!result.ok) {
        return ReportWriteFailure(err, *path, result.error);
    }
    return kExitOk;
}

}  // namespace lemvo
