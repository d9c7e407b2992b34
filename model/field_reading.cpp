/*
 * Explains how the text of a field was read as a number. ReadFieldNumber supplies the value; the
 * code here scans the same text again to find which characters formed it, and reports one reason
 * when something was left out or changed. NumberPrefix therefore has to end where the reader ends,
 * or the note would describe another number.
 */
#include "model/field_reading.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "model/number_text.h"
#include "model/read_number.h"

namespace lemvo {

namespace {

bool AllBlank(std::string_view text) {
    for (char c : text) {
        if (!IsNumberBlank(c)) {
            return false;
        }
    }
    return true;
}

// Where the number that ReadNumber converts begins and ends in `text` (after
// the blanks, sign included); begin == end when there is none.
struct Prefix {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// For "  -1.5e3x" begin is 2, at the sign, and end is 8, at the x.
Prefix NumberPrefix(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsNumberBlank(text[pos])) {
        ++pos;
    }
    // Starts out empty, so the early return for text without digits also drops a sign already
    // passed, as in "-abc".
    Prefix prefix{pos, pos};
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    std::size_t digits = 0;
    while (pos < text.size() && IsNumberDigit(text[pos])) {
        ++pos, ++digits;
    }
    if (pos < text.size() && text[pos] == '.') {
        std::size_t fraction = pos + 1;
        while (fraction < text.size() && IsNumberDigit(text[fraction])) {
            ++fraction, ++digits;
        }
        // A point belongs to the number only with a digit on at least one side: "5." and ".5"
        // count, "." alone does not.
        if (digits > 0) {
            pos = fraction;
        }
    }
    if (digits == 0) {
        return prefix;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        // An exponent needs a digit; "2e" and "2e+" both end after the 2.
        if (exponent < text.size() && IsNumberDigit(text[exponent])) {
            while (exponent < text.size() && IsNumberDigit(text[exponent])) {
                ++exponent;
            }
            pos = exponent;
        }
    }
    prefix.end = pos;
    return prefix;
}

// The number's size before it was rounded to a float: +1 beyond the float
// range, −1 below the smallest float (a nonzero number that reads as 0), 0
// within.
int RangeOf(std::string_view number, float value) {
    // from_chars refuses a leading plus sign.
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
    }
    double exact = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), exact);
    (void)end;
    // Out of range even for a double, and from_chars leaves exact at 0, so the float value has to
    // tell the direction: 0 means too small.
    if (error == std::errc::result_out_of_range) {
        return value == 0.0f ? -1 : 1;
    }
    // Catches numbers a double holds but a float does not, such as 1e39.
    if (std::isinf(static_cast<float>(exact))) {
        return 1;
    }
    if (exact != 0.0 && value == 0.0f) {
        return -1;
    }
    return 0;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

// Tries one digit more each time until the text converts back to the same float. Nine significant
// digits are enough for any finite float; a NaN never compares equal and falls through to the last
// line.
std::string ShortestFloatText(float value) {
    for (int digits = 1; digits <= 9; ++digits) {
        const std::string text = FormatDecimal(value, 'g', digits);
        float back = 0.0f;
        const char* end = text.data() + text.size();
        if (std::from_chars(text.data(), end, back).ptr == end && back == value) {
            return text;
        }
    }
    return FormatDecimal(value, 'g', 9);
}

FieldReading ExplainFieldText(std::string_view text) {
    FieldReading reading;
    // The value comes first because both the note and the range test below need it.
    reading.value = ReadFieldNumber(text);
    const std::string_view field = text.substr(0, kFieldTextLimit);
    // Tests the whole text, so a blank field returns without a note.
    if (AllBlank(text)) {
        return reading;
    }
    const Prefix prefix = NumberPrefix(field);
    const std::string_view rest = field.substr(prefix.end);
    const std::string reads = "reads as " + ShortestFloatText(reading.value) + ": ";
    std::string why;
    // The first reason that fits wins, so order matters: "1,54" leaves ",54", which the general
    // test for a leftover would also match, and the comma test must come before it. Range is
    // judged last, once all the text is accounted for.
    if (prefix.begin == prefix.end) {
        why = Quoted(field.substr(prefix.begin)) + " is not a number";
    } else if (rest.size() >= 2 && rest[0] == ',' && IsNumberDigit(rest[1])) {
        why = "the decimal separator is '.'";
    } else if (!AllBlank(rest)) {
        why = "the rest, " + Quoted(rest) + ", is ignored";
    } else if (text.size() > field.size() && !AllBlank(text.substr(field.size()))) {
        // Blanks past the limit change nothing and are not reported.
        why = "only the first " + std::to_string(kFieldTextLimit) + " characters count";
    } else if (const int range =
                   RangeOf(field.substr(prefix.begin, prefix.end - prefix.begin), reading.value);
               range > 0) {
        why = "the number is beyond the largest a field holds";
    } else if (range < 0) {
        why = "the number is too close to 0 for a field";
    }
    if (!why.empty()) {
        reading.whole = false;
        reading.note = reads + why;
    }
    return reading;
}

}  // namespace lemvo
