#include "model/read_number.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace lemvo {
namespace {

// Length of the run of digits starting at `pos`.
std::size_t DigitRun(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && IsNumberDigit(text[end])) {
        ++end;
    }
    return end - pos;
}

// Decimal order of magnitude of a mantissa and exponent that the double
// conversion found out of range: positive means too large, otherwise too small.
// Only its sign matters, since out-of-range values lie far from 1.
std::int64_t DecimalOrder(std::string_view intDigits, std::string_view fracDigits,
                          std::string_view expText) {
    constexpr std::int64_t kSaturation = 1'000'000'000;
    std::int64_t exponent = 0;
    std::size_t i = 0;
    bool expNegative = false;
    if (i < expText.size() && (expText[i] == '+' || expText[i] == '-')) {
        expNegative = expText[i] == '-';
        ++i;
    }
    for (; i < expText.size(); ++i) {
        if (exponent < kSaturation) {
            exponent = exponent * 10 + (expText[i] - '0');
        }
    }
    if (expNegative) {
        exponent = -exponent;
    }
    std::size_t lead = 0;
    while (lead < intDigits.size() && intDigits[lead] == '0') {
        ++lead;
    }
    std::int64_t order = 0;
    if (lead < intDigits.size()) {
        order = static_cast<std::int64_t>(intDigits.size() - lead);
    } else {
        std::size_t zeros = 0;
        while (zeros < fracDigits.size() && fracDigits[zeros] == '0') {
            ++zeros;
        }
        order = -static_cast<std::int64_t>(zeros);
    }
    return order + exponent;
}

}  // namespace

float ReadNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsNumberBlank(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t mantissaBegin = pos;
    const std::size_t intCount = DigitRun(text, pos);
    pos += intCount;
    std::size_t fracBegin = pos;
    std::size_t fracCount = 0;
    if (pos < text.size() && text[pos] == '.') {
        fracBegin = pos + 1;
        fracCount = DigitRun(text, fracBegin);
        if (intCount + fracCount > 0) {
            pos = fracBegin + fracCount;
        }
    }
    if (intCount + fracCount == 0) {
        return 0.0f;  // no digits: not a number
    }
    // An exponent counts only when at least one digit follows "e" and its sign.
    std::size_t expBegin = pos;
    std::size_t expEnd = pos;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t p = pos + 1;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
            ++p;
        }
        const std::size_t expDigits = DigitRun(text, p);
        if (expDigits > 0) {
            expBegin = pos + 1;
            expEnd = p + expDigits;
            pos = expEnd;
        }
    }

    // Only the scanned prefix is converted, so the conversion never sees
    // hexadecimal, "inf" or "nan" and does not depend on the locale.
    const char* first = text.data() + mantissaBegin;
    const char* last = text.data() + pos;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        const std::int64_t order =
            DecimalOrder(text.substr(mantissaBegin, intCount), text.substr(fracBegin, fracCount),
                         text.substr(expBegin, expEnd - expBegin));
        value = order > 0 ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    if (negative) {
        value = -value;
    }
    // Beyond the 32-bit range the value is kept as the largest float of its sign.
    if (value > FLT_MAX) {
        return FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}

float ReadFieldNumber(std::string_view text) {
    return ReadNumber(text.substr(0, kFieldTextLimit));
}

bool IsNumberBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsNumberDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace lemvo
