/*
 * Turns an instrument profile into a short text file and reads one back. Composing writes the keys
 * in a fixed order, with the note made fit for one line, and the text goes to disk atomically.
 * Parsing walks the lines once: the magic line must come before the keys, each key is checked as
 * it is met, and what depends on several keys together is checked after the last line. The first
 * fault ends the parse with a message; no state outlives a call.
 */
#include "files/instrument_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "files/utf8_text.h"
#include "model/number_text.h"
#include "model/trim_blanks.h"

namespace lemvo {

namespace {

constexpr int kLineLimit = kInstrumentLineLimit;
constexpr int kLinesLimit = 1000;

// The views point into `text`, so the line they were cut from must outlive them. Runs of blanks
// and tabs count as one separator, so no word is ever empty.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Takes a word only as a whole: "0.4" reads, while "0,4" stops at the comma and gives nothing.
// from_chars accepts a leading minus but no plus, so one plus is dropped first.
std::optional<double> ReadValue(std::string_view word) {
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars also reads "inf" and "nan", which the finiteness test keeps out of the profile.
    if (result.ec != std::errc() || result.ptr != word.data() + word.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

InstrumentFileResult Fail(int line, const std::string& message) {
    InstrumentFileResult result;
    result.line = line;
    result.error = line > 0 ? "line " + std::to_string(line) + ": " + message : message;
    return result;
}

// These words must match the ones ParseInstrumentLines compares with for `form`; one changed on
// one side only would make written files unreadable.
const char* FormName(InstrumentProfile::Form form) {
    switch (form) {
        case InstrumentProfile::Form::kCaglioti:
            return "caglioti";
        case InstrumentProfile::Form::kPolynomial:
            return "polynomial";
        case InstrumentProfile::Form::kConstant:
            break;
    }
    return "constant";
}

}  // namespace

std::string ComposeInstrumentFileText(const InstrumentProfile& p) {
    std::string text =
        "# Lemvo instrument profile: the diffractometer's own FWHM (°2θ) against 2θ\n";
    text += std::string(kInstrumentFileMagic) + "\n";
    text += std::string("form ") + FormName(p.form) + "\n";
    text += "coefficients";
    // The reader demands exactly 1 coefficient for the constant form and 3 for caglioti, so the
    // counts here have to agree with it. A polynomial is written with all 3, zeros included.
    const int count = p.form == InstrumentProfile::Form::kConstant ? 1 : 3;
    for (int i = 0; i < count; ++i)
        text += " " + ShortestNumberText(p.coefficients[static_cast<std::size_t>(i)]);
    text += "\neta " + ShortestNumberText(p.eta) + "\n";
    text += std::string("eta_assumed ") + (p.etaAssumed ? "yes" : "no") + "\n";
    text += "range " + ShortestNumberText(p.low) + " " + ShortestNumberText(p.high) + "\n";
    text += "points " + std::to_string(p.points) + "\n";
    const std::string note = NoteAsWritten(p.note);
    if (!note.empty())
        text += "note " + note + "\n";
    return text;
}

std::string NoteAsWritten(std::string_view note) {
    // Line ends and the end-of-data byte would end the line or the file for
    // the reader; other controls read as nothing sensible either.
    std::string text(note);
    // Bytes are compared as unsigned, so that those of UTF-8 characters above 0x7F are not taken
    // for controls where char is signed.
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    text = std::string(TrimBlanks(text));
    constexpr std::string_view kKey = "note ";
    constexpr std::string_view kCut = "…";
    // The limit covers key and note together: 4096 less the 5 bytes of "note " leaves 4091.
    const std::size_t room = static_cast<std::size_t>(kLineLimit) - kKey.size();
    if (text.size() <= room)
        return text;
    // Cut where a whole UTF-8 character ends, so the line stays valid text.
    std::size_t keep = 0;
    // The cut mark takes 3 bytes, so at most 4091 - 3 = 4088 bytes of the note stay. A sequence
    // length of 0 is raised to 1, or the loop would not advance.
    while (keep < room - kCut.size()) {
        const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(text, keep), 1);
        if (keep + length > room - kCut.size())
            break;
        keep += length;
    }
    return std::string(TrimBlanks(std::string_view(text).substr(0, keep))) + std::string(kCut);
}

WriteResult WriteInstrumentFile(const std::string& path, const InstrumentProfile& profile) {
    return WriteFileAtomically(path, ComposeInstrumentFileText(profile));
}

namespace {

// After the magic line the keys may come in any order. Where eta_assumed, points or note is
// absent, `profile` keeps the value it starts with, which for the note is empty.
InstrumentFileResult ParseInstrumentLines(TextReader& reader) {
    InstrumentProfile profile;
    profile.note.clear();
    std::set<std::string, std::less<>> seen;
    bool magic = false;
    int lineNumber = 0;
    while (!reader.AtEnd()) {
        ++lineNumber;
        if (lineNumber > kLinesLimit)
            return Fail(lineNumber, "the file has too many lines");
        // One byte more than allowed is asked for, so a line of exactly 4096 bytes passes and a
        // longer one shows itself by its 4097.
        const std::string raw = reader.ReadLine(kLineLimit + 1);
        if (static_cast<int>(raw.size()) > kLineLimit) {
            return Fail(lineNumber, "longer than " + std::to_string(kLineLimit) + " characters");
        }
        const std::string_view line = TrimBlanks(raw);
        if (line.empty() || line.front() == '#')
            continue;
        if (!magic) {
            if (line != kInstrumentFileMagic) {
                return Fail(lineNumber, "not an instrument profile (it does not begin with \"" +
                                            std::string(kInstrumentFileMagic) + "\")");
            }
            magic = true;
            continue;
        }
        const std::vector<std::string_view> words = Words(line);
        const std::string key(words[0]);
        if (!seen.insert(key).second)
            return Fail(lineNumber, "'" + key + "' given twice");
        std::vector<double> values;
        // Fills `values` with the numbers after the key and returns nothing on success, or the
        // failure for the caller to hand back. Both bounds are inclusive: `range` asks for (2, 2),
        // `coefficients` for (1, 3).
        auto numbers = [&](std::size_t low,
                           std::size_t high) -> std::optional<InstrumentFileResult> {
            if (words.size() - 1 < low || words.size() - 1 > high) {
                return Fail(lineNumber, "'" + key + "' needs " +
                                            (low == high ? std::to_string(low)
                                                         : std::to_string(low) + " to " +
                                                               std::to_string(high)) +
                                            (high == 1 ? " number" : " numbers"));
            }
            for (std::size_t i = 1; i < words.size(); ++i) {
                const std::optional<double> v = ReadValue(words[i]);
                if (!v) {
                    return Fail(lineNumber, "'" + std::string(words[i]).substr(0, 40) +
                                                "' is not a number (the decimal separator is '.')");
                }
                values.push_back(*v);
            }
            return std::nullopt;
        };
        if (key == "form") {
            const std::string_view form = words.size() == 2 ? words[1] : std::string_view();
            if (form == "caglioti") {
                profile.form = InstrumentProfile::Form::kCaglioti;
            } else if (form == "polynomial") {
                profile.form = InstrumentProfile::Form::kPolynomial;
            } else if (form == "constant") {
                profile.form = InstrumentProfile::Form::kConstant;
            } else {
                return Fail(lineNumber, "form needs caglioti, polynomial or constant");
            }
        } else if (key == "coefficients") {
            if (auto failed = numbers(1, 3))
                return *failed;
            // Coefficients that are not given stay 0, so a polynomial may be given with fewer than
            // 3.
            profile.coefficients = {};
            for (std::size_t i = 0; i < values.size(); ++i)
                profile.coefficients[i] = values[i];
            // The form may stand on a later line, so the count is only recorded here, as
            // "coefficients:3" for three, and compared with the form after the loop.
            seen.insert("coefficients:" + std::to_string(values.size()));
        } else if (key == "eta") {
            if (auto failed = numbers(1, 1))
                return *failed;
            if (!(values[0] >= 0.0 && values[0] <= 1.0)) {
                return Fail(lineNumber,
                            "eta " + ShortestNumberText(values[0]) + " is not between 0 and 1");
            }
            profile.eta = values[0];
        } else if (key == "eta_assumed") {
            if (words.size() != 2 || (words[1] != "yes" && words[1] != "no")) {
                return Fail(lineNumber, "eta_assumed needs yes or no");
            }
            profile.etaAssumed = words[1] == "yes";
        } else if (key == "range") {
            if (auto failed = numbers(2, 2))
                return *failed;
            if (!(values[0] >= 0.0 && values[0] <= values[1] && values[1] <= 180.0)) {
                return Fail(lineNumber, "range needs 0 <= low <= high <= 180 (°2θ)");
            }
            profile.low = values[0];
            profile.high = values[1];
        } else if (key == "points") {
            if (auto failed = numbers(1, 1))
                return *failed;
            // The upper bound is tested before the cast and keeps the value within what an int
            // holds; 7 passes, 7.5 does not.
            if (!(values[0] >= 0.0 && values[0] <= 1e6) || std::floor(values[0]) != values[0]) {
                return Fail(lineNumber, "points needs a whole number");
            }
            profile.points = static_cast<int>(values[0]);
        } else if (key == "note") {
            // Taken from the line rather than from `words`, so that blanks inside the note
            // survive. The 4 skips the key itself.
            profile.note = std::string(TrimBlanks(line.substr(4)));
        } else {
            return Fail(lineNumber, "unknown key '" + key.substr(0, 40) + "'");
        }
    }
    if (!magic)
        return Fail(0, "not an instrument profile (the file is empty)");
    for (const char* key : {"form", "coefficients", "eta", "range"}) {
        if (seen.count(key) == 0)
            return Fail(0, std::string("'") + key + "' is missing");
    }
    if (profile.form == InstrumentProfile::Form::kCaglioti && seen.count("coefficients:3") == 0) {
        return Fail(0, "the caglioti form needs 3 coefficients (U V W)");
    }
    if (profile.form == InstrumentProfile::Form::kConstant && seen.count("coefficients:1") == 0) {
        return Fail(0, "the constant form needs 1 coefficient");
    }
    // Runs last because it needs the form, the coefficients and the range together, all known to
    // be present by now.
    if (!IsPositiveOverRange(profile)) {
        return Fail(0, "the profile's FWHM is not above 0 over its whole range");
    }
    InstrumentFileResult result;
    result.ok = true;
    result.profile = profile;
    return result;
}

}  // namespace

// A read failure replaces whatever the parse gave, a success included, so the reader is asked only
// after the parse has used it.
InstrumentFileResult ParseInstrumentFile(TextReader& reader) {
    InstrumentFileResult result = ParseInstrumentLines(reader);
    // What a file that failed part way gives is not its profile, nor is a
    // fault in its cut last line the file's.
    if (reader.readFailed()) {
        return Fail(0, reader.ReadFailureReason());
    }
    return result;
}

}  // namespace lemvo
