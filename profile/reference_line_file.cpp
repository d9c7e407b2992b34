/*
 * Turns reference line text into reflections and picks which source of them to use. The loader
 * tries each candidate path in turn, the reader fetches the bytes under a size limit, and the
 * parser splits them into lines and fields. Errors travel as text: an empty string means success,
 * and a bad line costs only itself while an unreadable file sends the loader to the next
 * candidate. The built-in table is the last resort.
 */
#include "profile/reference_line_file.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "files/regular_file.h"

namespace lemvo {

namespace {

// A table of reflections is a few hundred bytes; anything near this is not one.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

// Names as long as a mineral list's.
constexpr std::size_t kMaxNameLength = 48;

// The result is a view into the caller's text, so it must not outlive it. Text of blanks alone
// gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Control bytes are shown, never passed on to a terminal.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            static const char kHex[] = "0123456789abcdef";
            quoted += "\\x";
            quoted += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            quoted += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// A whole field as a number with a decimal point, in the C locale's form
// whatever the process's locale is.
std::optional<double> FieldNumber(std::string_view field) {
    if (field.empty()) {
        return std::nullopt;
    }
    const char* first = field.data();
    const char* last = field.data() + field.size();
    // std::from_chars takes no leading plus sign, so it is stepped over here.
    if (*first == '+') {
        ++first;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // The whole field must be used up, so "3.58x" fails. The finite test is needed because
    // from_chars also reads "inf" and "nan".
    if (error != std::errc() || end != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Why a field is not the number it should be.
std::string NumberProblem(std::string_view what, std::string_view field) {
    // Only the first comma is replaced before trying again: "3,58" reads as 3.58 and gets the
    // hint, while "1,2,3" becomes "1.2,3" and is reported as no number.
    if (field.find(',') != std::string_view::npos &&
        FieldNumber(std::string(field).replace(field.find(','), 1, "."))) {
        return "the " + std::string(what) + " " + Quoted(field) +
               " has a decimal comma: write it with a point";
    }
    return "the " + std::string(what) + " " + Quoted(field) + " is not a number";
}

// Reads one line's fields into `line`, or says why it cannot.
std::string ReadLine(std::string_view text, PhaseReflection& line) {
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    // Splits at every semicolon and keeps empty fields, so "quartz ; 3.34 ;" has three, the last
    // one empty. The text after the last semicolon is always pushed, so there is at least one
    // field.
    while (true) {
        const std::size_t at = text.find(';', from);
        fields.push_back(Trimmed(text.substr(from, at == std::string_view::npos ? at : at - from)));
        if (at == std::string_view::npos) {
            break;
        }
        from = at + 1;
    }
    if (fields.size() < 2) {
        return "it needs a mineral and a d-spacing separated by \";\"";
    }
    if (fields.size() > 3) {
        return "it has " + std::to_string(fields.size()) +
               " fields; a line holds the mineral, the d-spacing and the strength";
    }
    if (fields[0].empty()) {
        return "the mineral's name is empty";
    }
    if (fields[0].size() > kMaxNameLength) {
        return "the mineral's name is longer than " + std::to_string(kMaxNameLength) +
               " characters";
    }
    for (const char c : fields[0]) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return "the mineral's name holds a control character";
        }
    }
    const std::optional<double> d = FieldNumber(fields[1]);
    if (!d) {
        return fields[1].empty() ? "the d-spacing is missing"
                                 : NumberProblem("d-spacing", fields[1]);
    }
    // Zero is refused and 1000 is accepted.
    if (!(*d > 0.0) || *d > 1000.0) {
        return "the d-spacing " + Quoted(fields[1]) + " is not between 0 and 1000 Å";
    }
    // The name and spacing are stored before the strength is checked, so a line refused for its
    // strength leaves `line` partly filled. The caller must drop it when a problem is returned.
    line.phase = std::string(fields[0]);
    line.d = *d;
    // A missing or empty strength is no error; the field keeps its NaN default.
    if (fields.size() == 3 && !fields[2].empty()) {
        const std::optional<double> strength = FieldNumber(fields[2]);
        if (!strength) {
            return NumberProblem("strength", fields[2]);
        }
        if (*strength < 0.0 || *strength > 100.0) {
            return "the strength " + Quoted(fields[2]) + " is not between 0 and 100";
        }
        line.strength = *strength;
    }
    return "";
}

}  // namespace

ReferenceLineTable ParseReferenceLines(std::string_view text) {
    ReferenceLineTable table;
    // A leading UTF-8 byte order mark is an editor's, not the first name's.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::size_t number = 0;
    std::size_t from = 0;
    while (from < text.size()) {
        // Blank and comment lines are counted too, so the number in a message matches what an
        // editor shows.
        ++number;
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // A copy is needed because CR bytes are erased from it. `content` and the fields are views
        // into this string, which lives until the end of the iteration.
        std::string line(text.substr(from, end - from));
        // After a last line without a newline this passes the end of the text, which ends the
        // loop.
        from = end + 1;
        std::erase(line, '\r');
        // The comment is cut before the fields are split, so a semicolon or a comma inside it does
        // no harm.
        const std::size_t comment = line.find('#');
        const std::string_view content = Trimmed(
            std::string_view(line).substr(0, comment == std::string::npos ? line.size() : comment));
        if (content.empty()) {
            continue;
        }
        PhaseReflection reflection;
        if (const std::string problem = ReadLine(content, reflection); !problem.empty()) {
            table.problems.push_back("line " + std::to_string(number) + ": " + problem);
            continue;
        }
        table.lines.push_back(std::move(reflection));
    }
    return table;
}

// `table` is assigned only once all bytes have been read, so on failure the caller's table is
// unchanged. Bad lines inside a readable file are not a failure: they stay in `problems` and the
// result is still "".
std::string ReadReferenceLineFile(const std::filesystem::path& path, ReferenceLineTable& table) {
    const std::string name = "'" + path.string() + "'";
    // A FIFO or a device would block or never end (files/regular_file.h).
    RegularFile file(path.string());
    switch (file.failure()) {
        case RegularFile::Failure::kNone:
            break;
        case RegularFile::Failure::kDirectory:
        case RegularFile::Failure::kNotRegular:
            return "cannot read " + name + ": " + file.error();
        case RegularFile::Failure::kMissing:
        case RegularFile::Failure::kPermission:
        case RegularFile::Failure::kSystem:
            return "cannot open " + name + ": " + file.error();
    }
    const std::string tooLarge =
        "cannot read " + name + ": it is larger than 1 MiB, too large for a table of lines";
    // Refuses an oversized file before any of it is read into memory.
    if (file.size() > kMaxFileBytes) {
        return tooLarge;
    }
    std::string bytes;
    char buffer[1 << 14];
    // Zero ends the loop as the end of the file; a negative count is a read error, and the part
    // read so far is thrown away.
    for (long got; (got = file.Read(buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            return "cannot read " + name + ": " + file.error();
        }
        // One that grew since it was opened is held to the same limit.
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxFileBytes) {
            return tooLarge;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    table = ParseReferenceLines(bytes);
    table.source = path.string();
    for (std::string& problem : table.problems) {
        problem = path.string() + ", " + problem;
    }
    return "";
}

ReferenceLineTable LoadReferenceLines(const std::filesystem::path& workingDirectory,
                                      const std::vector<std::filesystem::path>& installed) {
    // The order of this list is the order of preference: the working folder first, then the
    // installed folders as given.
    std::vector<std::filesystem::path> candidates{workingDirectory / kReferenceLineFileName};
    for (const std::filesystem::path& folder : installed) {
        candidates.push_back(folder / kReferenceLineFileName);
    }
    std::vector<std::string> unread;
    for (const std::filesystem::path& path : candidates) {
        std::error_code error;
        // The overload with an error code returns false instead of throwing, so a path whose state
        // cannot be found out is passed over like an absent one.
        if (!std::filesystem::exists(path, error)) {
            continue;
        }
        ReferenceLineTable table;
        const std::string problem = ReadReferenceLineFile(path, table);
        if (problem.empty()) {
            // Messages about files tried earlier come first, then this file's own bad lines. A
            // file that could be read wins even when none of its lines was usable; later
            // candidates are not consulted.
            unread.insert(unread.end(), table.problems.begin(), table.problems.end());
            table.problems = std::move(unread);
            return table;
        }
        unread.push_back(problem);
    }
    // `source` is left empty, which marks the built-in table.
    ReferenceLineTable own;
    own.lines = OtherPhaseReflections();
    own.problems = std::move(unread);
    return own;
}

}  // namespace lemvo
