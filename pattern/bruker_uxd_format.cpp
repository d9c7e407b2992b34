/*
 * Reads the text in one pass, line by line, gathering keys and numbers into one range at a time
 * and turning only the range numbered `block`, counted from 1, into points. ReadBrukerUxd wraps
 * ReadRanges, which closes a range when a key follows its data or the text ends, and TakeRange
 * then fills `scan`. Keys seen before the first `_DRIVE` or data marker belong to the file and
 * serve every range; later ones belong to the range being read. A failure can come after the
 * chosen range was taken, so `scan` counts only when the result is true.
 */
#include "pattern/bruker_uxd_format.h"

#include <cctype>
#include <cmath>
#include <optional>

#include "model/trim_blanks.h"
#include "pattern/xml_stream.h"

namespace lemvo {

namespace {

// The line without its comment (from `;` on) and blanks.
std::string_view Significant(std::string_view line) {
    // Without a `;` the search gives npos, and substr then keeps the whole line.
    return TrimWhiteSpace(line.substr(0, line.find(';')));
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        // toupper is undefined for negative values, which a plain char can hold for the bytes of
        // non-ASCII text.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// A value as written, without the quotes UXD puts around texts.
std::string_view Unquoted(std::string_view value) {
    value = TrimWhiteSpace(value);
    // A lone quote is its own front and back, so the size test keeps it as text. `' LaB6 '`
    // becomes `LaB6`, while `'LaB6` stays as written because its ends differ.
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
        value.back() == value.front()) {
        value = TrimWhiteSpace(value.substr(1, value.size() - 2));
    }
    return value;
}

// In a Range, kNone also means that no data marker has been met yet.
enum class DataKind { kNone, kList, kPairs };

struct Marker {
    DataKind kind = DataKind::kNone;
    bool perSecond = false;
};

// Expects the key as ReadRanges prepares it, in upper case and without the underscore. Any other
// key gives kNone and is kept as metadata, so `_2THETA` is a start angle and not a marker.
Marker DataMarker(std::string_view key) {
    if (key == "COUNTS") {
        return {DataKind::kList, false};
    }
    if (key == "CPS") {
        return {DataKind::kList, true};
    }
    if (key == "2THETACOUNTS") {
        return {DataKind::kPairs, false};
    }
    if (key == "2THETACPS") {
        return {DataKind::kPairs, true};
    }
    return {};
}

// Drives that move no 2θ: a rocking curve, a tilt, a sample stage.
bool IsOtherAxis(std::string_view drive) {
    const std::string upper = Upper(drive);
    // Whole names are compared, so `2THETA` passes although it contains `THETA`. A file without a
    // drive gives an empty name, which passes too.
    for (const std::string_view other : {"OMEGA", "THETA", "CHI", "PHI", "PSI", "X", "Y", "Z"}) {
        if (upper == other) {
            return true;
        }
    }
    return false;
}

// The range being read: its keys, then its data.
struct Range {
    MetaEntries meta;
    Marker marker;
    std::size_t markerLine = 0;
    std::vector<double> values;  // the list, or 2θ and intensity in turn
};

// The last entry that parses wins. With a file's STEPSIZE of 0.02 and a range's of 0.05 the result
// is 0.05; if the range's value is no number, 0.02 stands.
std::optional<double> MetaNumber(const MetaEntries& meta, std::string_view key) {
    std::optional<double> found;
    for (const auto& [name, value] : meta) {
        double number = 0;
        if (name == key && ParseXmlNumber(value, number)) {
            found = number;
        }
    }
    return found;
}

// The last entry wins here as well, even an empty one; a key that is absent gives an empty text.
std::string MetaText(const MetaEntries& meta, std::string_view key) {
    std::string found;
    for (const auto& [name, value] : meta) {
        if (name == key) {
            found = value;
        }
    }
    return found;
}

// The chosen range's points into `scan`.
bool TakeRange(const MetaEntries& file, const Range& range, ScanRead& scan, std::string& reason) {
    // The range's keys must follow the file's, since both lookups let later entries override
    // earlier ones.
    MetaEntries all = file;
    all.insert(all.end(), range.meta.begin(), range.meta.end());
    const std::string drive = MetaText(all, "DRIVE");
    if (IsOtherAxis(drive)) {
        reason = "the scan moves " + drive + ", not 2θ";
        return false;
    }
    if (range.marker.kind == DataKind::kPairs) {
        // Values are kept as one flat sequence without regard to line ends, so a half pair shows
        // only in the total: five values are two points and a stray 2θ.
        if (range.values.size() % 2 != 0) {
            reason = "the data after line " + std::to_string(range.markerLine) +
                     " end within a pair of 2θ and intensity";
            return false;
        }
        for (std::size_t i = 0; i < range.values.size(); i += 2) {
            scan.x.push_back(range.values[i]);
            scan.y.push_back(range.values[i + 1]);
        }
    } else {
        // `2THETA` is consulted only when no `START` holds a number.
        std::optional<double> start = MetaNumber(all, "START");
        if (!start) {
            start = MetaNumber(all, "2THETA");
        }
        const std::optional<double> step = MetaNumber(all, "STEPSIZE");
        if (!start || !step) {
            reason = std::string("the range names no ") + (start ? "_STEPSIZE" : "_START") +
                     " for its list of intensities";
            return false;
        }
        // The finite test is needed for NaN, which would slip past `<= 0`.
        if (!std::isfinite(*step) || *step <= 0) {
            reason = "the step size " + MetaText(all, "STEPSIZE") + " is not above 0";
            return false;
        }
        scan.x.reserve(range.values.size());
        for (std::size_t i = 0; i < range.values.size(); ++i) {
            // Multiplying by the index keeps rounding errors from adding up along the scan. From
            // 10 with a step of 0.02, the value at index 100 lies at 12.
            scan.x.push_back(*start + *step * static_cast<double>(i));
        }
        scan.y = range.values;
    }
    // The drive only refuses a scan of another axis: a 2θ scan's summary stays as
    // the older reader of this format gave it.
    scan.meta = std::move(all);
    // `all` has been moved from, so lookups from here on must use `scan.meta`.
    scan.sample = MetaText(scan.meta, "SAMPLE");
    if (range.marker.perSecond) {
        scan.yUnit = "cps";
        // The counting time is optional: a missing or unusable one leaves `scan.countingTime` as
        // it was and does not fail the read.
        const std::optional<double> time = MetaNumber(scan.meta, "STEPTIME");
        if (time && std::isfinite(*time) && *time > 0) {
            scan.countingTime = *time;
        }
    }
    return true;
}

}  // namespace

// Only the first 4096 bytes are looked at, and the first line with content decides. A head of
// nothing but comments and blank lines is not recognised.
bool RecognisesBrukerUxd(std::string_view bytes, const std::string& /*name*/) {
    std::string_view head = bytes.substr(0, 4096);
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    std::size_t at = 0;
    while (at < head.size()) {
        std::size_t next = head.find('\n', at);
        if (next == std::string_view::npos) {
            next = head.size();
        }
        const std::string_view line = Significant(head.substr(at, next - at));
        at = next + 1;
        if (line.empty()) {
            continue;
        }
        // The first line that is not a comment is a key of the file's header.
        return line.size() > 1 && line[0] == '_' &&
               std::isalpha(static_cast<unsigned char>(line[1]));
    }
    return false;
}

namespace {

bool ReadRanges(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    std::string_view text(bytes);
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    MetaEntries file;
    Range range;
    bool inRanges = false;  // past the file's header
    // Counts the finished ranges, so the one being read has the number `ranges + 1`.
    int ranges = 0;
    bool taken = false;
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    // Closes the current range and returns false only if TakeRange refused it. Without a marker
    // nothing is counted or cleared, so keys gathered so far stay for the data to come.
    auto finishRange = [&]() {
        if (range.marker.kind == DataKind::kNone) {
            return true;
        }
        ++ranges;
        if (ranges == block && !taken) {
            taken = true;
            if (!TakeRange(file, range, scan, reason)) {
                return false;
            }
        }
        range = Range{};
        return true;
    };
    // With `<=`, even an empty text gets one pass, as a blank line. `at` then becomes the size
    // plus one, which ends the loop.
    while (at <= text.size()) {
        std::size_t next = text.find('\n', at);
        if (next == std::string_view::npos) {
            next = text.size();
        }
        const std::string_view line = Significant(text.substr(at, next - at));
        at = next + 1;
        // Blank and comment lines are counted before they are skipped, so the numbers in messages
        // match the file.
        if (++lineNumber % kCancelCheckEvery == 0 && StopAsked(scan)) {
            reason = kReadCancelled;
            return false;
        }
        if (line.empty()) {
            continue;
        }
        if (line[0] == '_') {
            // A key after a range's data begins the next range.
            if (range.marker.kind != DataKind::kNone && !finishRange()) {
                return false;
            }
            const std::size_t equals = line.find('=');
            // In `_STEPSIZE = 0.02` the `=` is at index 10, so nine characters are taken from
            // index 1 and trimmed to `STEPSIZE`. A line without `=`, as markers usually are, is
            // all key and has an empty value.
            const std::string key(Upper(TrimWhiteSpace(line.substr(
                1, equals == std::string_view::npos ? std::string_view::npos : equals - 1))));
            const std::string value(equals == std::string_view::npos
                                        ? std::string_view{}
                                        : Unquoted(line.substr(equals + 1)));
            const Marker marker = DataMarker(key);
            if (marker.kind != DataKind::kNone) {
                inRanges = true;
                range.marker = marker;
                range.markerLine = lineNumber;
                continue;
            }
            // Switched before the key is stored, so the drive itself goes to the range and not to
            // the file.
            if (key == "DRIVE") {
                inRanges = true;
            }
            (inRanges ? range.meta : file).emplace_back(key, value);
            continue;
        }
        if (range.marker.kind == DataKind::kNone) {
            reason = "line " + std::to_string(lineNumber) + ": \"" +
                     std::string(line.substr(0, 40)) + "\" stands before any data marker";
            return false;
        }
        // Runs of blanks and commas count as one separator, so `20.00, 153` gives two words.
        std::size_t field = line.find_first_not_of(" \t,");
        while (field != std::string_view::npos) {
            const std::size_t stop = line.find_first_of(" \t,", field);
            const std::string_view word = line.substr(
                field, stop == std::string_view::npos ? line.size() - field : stop - field);
            double value = 0;
            // Numbers are parsed in every range, so a damaged one fails the read even outside the
            // chosen range.
            if (!ParseXmlNumber(word, value)) {
                reason = "line " + std::to_string(lineNumber) + ": \"" +
                         std::string(word.substr(0, 40)) + "\" is not a number";
                return false;
            }
            // Only the chosen range's values are kept; the others are counted.
            if (ranges + 1 == block) {
                // A row of 2θ and counts is two values of one point.
                const std::size_t perPoint = range.marker.kind == DataKind::kPairs ? 2 : 1;
                if (range.values.size() >= perPoint * kMaxKeptPoints) {
                    reason = "more than " + std::to_string(kMaxKeptPoints) + " points";
                    return false;
                }
                range.values.push_back(value);
            }
            field = stop == std::string_view::npos ? stop : line.find_first_not_of(" \t,", stop);
        }
    }
    // The last range has no key after it to close it.
    if (!finishRange()) {
        return false;
    }
    if (ranges == 0) {
        reason = "the file holds no range of data";
        return false;
    }
    // Reading goes on past the chosen range so that this is the count for the whole file.
    scan.blockCount = ranges;
    return true;
}

}  // namespace

bool ReadBrukerUxd(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    if (!ReadRanges(bytes, block, scan, reason)) {
        reason = CannotReadAs("Bruker Diffrac-AT UXD", reason);
        return false;
    }
    return true;
}

}  // namespace lemvo
