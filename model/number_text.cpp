#include "model/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lemvo {
namespace {

// Fixed point of the largest double: 309 integer digits, a sign, a point and
// the decimals.
constexpr int kMaxPrecision = 60;
constexpr std::size_t kBufferSize = 320 + kMaxPrecision;

// The text without padding, into `buffer`; its length.
std::size_t Unpadded(char (&buffer)[kBufferSize], double value, char form, int precision) {
    precision = std::clamp(precision, 0, kMaxPrecision);
    if (std::isnan(value)) {
        // As glibc's printf: the sign of a NaN shows.
        const char* text = std::signbit(value) ? "-nan" : "nan";
        std::memcpy(buffer, text, std::strlen(text));
        return std::strlen(text);
    }
    const std::chars_format format =
        form == 'g' ? std::chars_format::general : std::chars_format::fixed;
    // to_chars with a precision is specified as printf's conversion in the "C"
    // locale, and it never looks at the process's locale.
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + kBufferSize, value, format, precision);
    return result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - buffer) : 0;
}

}  // namespace

std::size_t FormatDecimalTo(char* out, std::size_t size, double value, char form, int precision,
                            int width) {
    char buffer[kBufferSize];
    const std::size_t length = Unpadded(buffer, value, form, precision);
    const std::size_t pad = width > 0 && static_cast<std::size_t>(width) > length
                                ? static_cast<std::size_t>(width) - length
                                : 0;
    if (size > 0) {
        const std::size_t room = size - 1;
        const std::size_t blanks = std::min(pad, room);
        std::memset(out, ' ', blanks);
        const std::size_t digits = std::min(length, room - blanks);
        std::memcpy(out + blanks, buffer, digits);
        out[blanks + digits] = '\0';
    }
    return pad + length;
}

std::string FormatDecimal(double value, char form, int precision, int width) {
    char buffer[kBufferSize];
    const std::size_t length = Unpadded(buffer, value, form, precision);
    std::string text;
    if (width > 0 && static_cast<std::size_t>(width) > length) {
        text.assign(static_cast<std::size_t>(width) - length, ' ');
    }
    text.append(buffer, length);
    return text;
}

std::string FormatFixed3(double value) {
    return std::isfinite(value) ? FormatDecimal(value, 'f', 3) : kNotAvailableText;
}

std::string FormatFixed0(double value) {
    return std::isfinite(value) ? FormatDecimal(value, 'f', 0) : kNotAvailableText;
}

std::string FormatOrderLabel(int order) {
    return "00" + std::to_string(order);
}

std::string WithoutNegativeZero(std::string text) {
    std::size_t sign = text.find_first_not_of(' ');
    if (sign == std::string::npos || text[sign] != '-')
        return text;
    bool digit = false;
    for (std::size_t i = sign + 1; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] >= '1' && text[i] <= '9')
            return text;
        digit = digit || text[i] == '0';
    }
    if (!digit)
        return text;  // "-inf", "-nan"
    // A padded text keeps its width: the minus becomes a blank.
    if (sign > 0) {
        text[sign] = ' ';
    } else {
        text.erase(0, 1);
    }
    return text;
}

std::string ShortestNumberText(double value) {
    char buffer[64];
    // to_chars ignores the locale: the decimal separator is always '.'.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatCsvNumber(double value, int digits) {
    if (!std::isfinite(value))
        return "";
    if (value == 0.0)
        return "0";
    if (digits >= 17)
        return ShortestNumberText(value);
    char buffer[64];
    // to_chars ignores the locale: the decimal separator is always '.'.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return std::string(buffer, result.ptr);
}

std::string SignificantText(double value, int digits) {
    if (!std::isfinite(value))
        return kNotAvailableText;
    return FormatCsvNumber(value, digits);
}

std::string FormatCsvFloat(double value) {
    if (!std::isfinite(value))
        return "";
    if (static_cast<float>(value) == 0.0f)
        return "0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    return std::string(buffer, result.ptr);
}

}  // namespace lemvo
