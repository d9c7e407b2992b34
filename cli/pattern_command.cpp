/*
 * Prints what the pattern reader finds in one file, as a JSON object or as labelled text lines.
 * RunPatternCommand settles --block before it touches the file, reads the pattern, derives the
 * step and the range of the counts, then takes one of two branches over the same filled Pattern.
 * The JSON branch writes null where an optional value is absent, whereas the text branch drops
 * some lines that would be empty. Faults go to err, which leaves out to the results.
 */
#include "cli/pattern_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <ostream>

#include "cli/common_options.h"
#include "cli/json_writer.h"
#include "files/display_text.h"
#include "model/number_text.h"
#include "pattern/pattern_reader.h"

namespace lemvo {

namespace {

constexpr std::array<OptionDefinition, 2> kPatternOptions{{kBlockOption, kJsonOption}};

// "%.9g" with a decimal point whatever the locale.
std::string Number(double value) {
    return WithoutNegativeZero(FormatDecimal(value, 'g', 9));
}

std::string RadiationText(const Radiation& r) {
    std::string text = r.IsDoublet() ? "Kα1 " + Number(r.alpha1) + " Å, Kα2 " + Number(r.alpha2) +
                                           " Å, ratio " + Number(r.ratio)
                                     : Number(r.alpha1) + " Å";
    switch (r.source) {
        case WavelengthSource::kFile:
            return text + " (from the file)";
        case WavelengthSource::kOption:
            return text + " (given)";
        // Leaves the switch for the return after it, which also gives the function a value on the
        // path the switch does not return from.
        case WavelengthSource::kDefault:
            break;
    }
    return text + " (default: copper Kα, the file names none)";
}

}  // namespace

const CommandDefinition kPatternCommand{
    "pattern", "pattern FILE [--block N] [--json]", 1, 1, kPatternOptions, RunPatternCommand};

// The number must fill the whole text. "3" gives 3; "3a" stops before the end, "0" and "-2" are
// below 1, and a number too large for int sets result.ec, so these give nullopt, as do an empty
// text and a leading blank or plus sign.
std::optional<int> ParseBlockArgument(std::string_view text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        value < 1) {
        return std::nullopt;
    }
    return value;
}

int RunPatternCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    PatternOptions options;
    // Without --block the options keep the default block of PatternOptions.
    if (const std::optional<std::string> block = args.Value("--block")) {
        const std::optional<int> number = ParseBlockArgument(*block);
        if (!number) {
            return ReportError(err, "--block takes a scan number from 1, not " + Quoted(*block),
                               kExitUsage);
        }
        options.block = *number;
    }
    Pattern pattern;
    std::string error;
    if (!ReadPatternFile(args.operands[0], options, pattern, error)) {
        return ReportError(err, ToDisplayText(error), kExitFailure);
    }
    // Empty when the points have no regular step; the JSON then holds null and the text says
    // "irregular".
    const std::optional<double> step = RegularStep(pattern);
    // These are iterators into pattern.y, dereferenced in both branches below, so the vector must
    // hold a point and must not be changed before then.
    const auto [yMin, yMax] = std::minmax_element(pattern.y.begin(), pattern.y.end());

    if (args.Has("--json")) {
        JsonWriter json(out);
        json.BeginObject();
        json.FileNameMember("file", pattern.file);
        json.Member("format", pattern.format);
        json.Member("block", pattern.block);
        json.Member("points", static_cast<long long>(pattern.x.size()));
        json.Key("x_min");
        json.Double(pattern.x.front(), 9);
        json.Key("x_max");
        json.Double(pattern.x.back(), 9);
        json.Key("step");
        if (step) {
            json.Double(*step, 9);
        } else {
            json.Null();
        }
        json.Key("wavelength");
        json.Double(pattern.radiation.alpha1, 9);
        json.Member("wavelength_source",
                    std::string(WavelengthSourceText(pattern.radiation.source)));
        json.Key("y_min");
        json.Double(*yMin, 9);
        json.Key("y_max");
        json.Double(*yMax, 9);
        // Beside the keys above: the rest of what the reader found.
        json.Member("description", pattern.description);
        json.Member("compression", pattern.compression);
        json.Member("blocks", pattern.blockCount);
        // The key is written for a single line too, with null, so a reader of the JSON can tell
        // "no second line" without testing for a missing key. The ratio after it is written as a
        // number in both cases.
        json.Key("wavelength2");
        if (pattern.radiation.IsDoublet()) {
            json.Double(pattern.radiation.alpha2, 9);
        } else {
            json.Null();
        }
        json.Key("ratio");
        json.Double(pattern.radiation.ratio, 9);
        json.Member("y_unit", pattern.yUnit);
        json.Key("counting_time_s");
        if (pattern.countingTime) {
            json.Double(*pattern.countingTime, 9);
        } else {
            json.Null();
        }
        // Keeps the key and turns an empty text into null, unlike description and compression
        // above, which go out as they are, even when empty.
        const auto textOrNull = [&](const char* key, const std::string& text) {
            json.Key(key);
            if (text.empty()) {
                json.Null();
            } else {
                json.String(text);
            }
        };
        textOrNull("scan_axis", pattern.scanAxis);
        textOrNull("instrument", pattern.instrument);
        textOrNull("sample", pattern.sample);
        textOrNull("note", pattern.note);
        textOrNull("blocks_note", pattern.blocksNote);
        json.EndObject();
        out << '\n';
        return kExitOk;
    }

    // Puts the parts together as "description (format)", with ", gzip-compressed" after it if
    // compression holds "gzip"; an empty compression adds nothing.
    std::string format = pattern.description + " (" + pattern.format + ")";
    if (!pattern.compression.empty()) {
        format += ", " + pattern.compression + "-compressed";
    }
    out << "File:        " << ToDisplayText(pattern.file) << '\n'
        << "Format:      " << format << '\n'
        << "Scan:        " << pattern.block << " of " << pattern.blockCount
        << (pattern.blocksNote.empty() ? std::string() : "; " + pattern.blocksNote) << '\n'
        << "Points:      " << pattern.x.size() << '\n'
        << "2θ:          " << Number(pattern.x.front()) << " … " << Number(pattern.x.back())
        << " °\n"
        << "Step:        " << (step ? Number(*step) + " °" : std::string("irregular")) << '\n'
        << "Wavelength:  " << RadiationText(pattern.radiation) << '\n'
        << "Counts:      " << Number(*yMin) << " … " << Number(*yMax) << '\n';
    // What an instrument file tells besides its points; the formats that tell
    // nothing of it keep their summary as it was.
    const bool described = pattern.yUnit != "counts" || pattern.countingTime ||
                           !pattern.scanAxis.empty() || !pattern.instrument.empty() ||
                           !pattern.sample.empty();
    // One of these is enough to print the block. A file whose unit is not "counts" but which tells
    // nothing else gets its Unit line and "Count time:  not given", and the three lines after them
    // are left out.
    if (described) {
        out << "Unit:        " << pattern.yUnit << '\n'
            << "Count time:  "
            << (pattern.countingTime ? Number(*pattern.countingTime) + " s per point"
                                     : std::string("not given"))
            << '\n';
        // Takes the label with its padding included, so that the values line up with the columns
        // above; an empty text prints neither label nor line.
        const auto line = [&](const char* label, const std::string& text) {
            if (!text.empty()) {
                out << label << ToDisplayText(text) << '\n';
            }
        };
        line("Scan axis:   ", pattern.scanAxis);
        line("Instrument:  ", pattern.instrument);
        line("Sample:      ", pattern.sample);
    }
    // Stands outside the block above, so a note is shown even for a file that tells nothing else
    // of its instrument.
    if (!pattern.note.empty()) {
        out << "Note:        " << pattern.note << '\n';
    }
    return kExitOk;
}

}  // namespace lemvo
